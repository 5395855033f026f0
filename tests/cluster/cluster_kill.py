#!/usr/bin/env python3
"""Three application servers over one database behind HAProxy, one of them killed.

Starts scripts/cluster.sh, drives many workstations through the balancer (logins, refreshes,
forecasts, corrections and generations, several workstations on the same legs), sends SIGKILL
to one server in the middle of the run and starts it again, then checks in the database:

- every call succeeded once or failed with a clear answer (a sentence of the server, or the
  balancer's "server lost" status for the calls that were on the killed server);
- nothing half-written: every plan has its classes, no forecast row of a planned take-off;
- each leg planned at most once;
- every correction a workstation saw accepted is in the plan of its leg;
- every session opened during the run is still valid on each surviving server, and on the
  revived one.

    cluster_kill.py --root <checkout> --bin <build/bin> [--engine postgresql|firebird]
                    (needs KIV_TEST_POSTGRES or KIV_TEST_FIREBIRD)
"""
import argparse
import datetime
import json
import os
import random
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

OBJECT = "/Kiv21100.rdmGeraPlanVoo"
# What a database engine's own message looks like; an operator must never read one.
ENGINE_TEXT = re.compile(r"deadlock|update conflicts|violation of|duplicate key|SQLSTATE|ERROR:|constraint", re.I)
CLIENTS = 24
SHARING = 3          # workstations working on the same legs
RUN_SECONDS = 12
KILL_AT = 4
REVIVE_AFTER = 3


def wire(dt):
    return dt.strftime("%Y-%m-%dT%H:%M:%S")


def leg_line(row, with_branch=None):
    when = datetime.datetime.strptime(row["DTDECOLVOO"], "%Y-%m-%dT%H:%M:%S").strftime("%d/%m/%Y %H:%M:%S")
    fields = [row["CDCIA"], row["NRVOO"], row["CDTRECHO"], when]
    if with_branch:
        fields.insert(0, with_branch)
    return "\u00f8".join(fields) + "\r\n"


class Http:
    """One workstation's connection to an address; every answer is (status, body)."""

    def __init__(self, address):
        self.base = "http://" + address

    def post(self, path, body, token=None):
        req = urllib.request.Request(self.base + path, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
        if token:
            req.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(req, timeout=60) as r:
                return r.status, json.loads(r.read().decode())
        except urllib.error.HTTPError as e:
            raw = e.read().decode(errors="replace")
            try:
                return e.code, json.loads(raw)
            except ValueError:
                return e.code, {"error": raw.strip()[:200]}
        except (urllib.error.URLError, ConnectionError, TimeoutError) as e:
            return 0, {"error": str(e)}

    def call(self, token, method, params):
        return self.post(OBJECT, {"jsonrpc": "2.0", "id": 1, "method": method, "params": params}, token)


class Outcomes:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {}
        self.unclear = []
        self.corrections = {}   # (leg key, class) -> the value last accepted since its forecast was built
        self.uncertain = set()  # legs of a build or correction whose answer was lost with its server
        self.tokens = []
        self.lost = []
        self.refusals = set()

    def note(self, method, status, body):
        with self.lock:
            if status == 200 and ("result" in body or "token" in body):
                kind = "ok"
            elif status == 200 and isinstance(body.get("error"), dict) and body["error"].get("message"):
                kind = "refused"
                self.refusals.add((method, body["error"]["message"][:120]))
            elif status in (502, 503, 504) or status == 0:
                kind = "server lost"
                self.lost.append((time.monotonic(), status, str(body.get("error"))[:80]))
            elif status in (400, 401, 404, 413, 429) and body.get("error"):
                kind = "refused"
            else:
                kind = "unclear"
                self.unclear.append((method, status, body))
            self.counts[(method, kind)] = self.counts.get((method, kind), 0) + 1
            return kind


def sql_rows(url, sql):
    """The rows of a query on a cluster database, by the engine's own command-line client."""
    if url.startswith("postgresql://"):
        out = subprocess.run(["psql", "-X", "-At", "-F", "|", url, "-c", sql], check=True, capture_output=True,
                             text=True).stdout
        return [line.split("|") for line in out.splitlines() if line]
    u = urllib.parse.urlparse(url)
    env = dict(os.environ, ISC_USER=u.username, ISC_PASSWORD=urllib.parse.unquote(u.password))
    database = "%s/%d:%s" % (u.hostname, u.port, urllib.parse.unquote(u.path))
    out = subprocess.run(["isql-fb", "-q", database], input="SET HEADING OFF;\n%s;\n" % sql, check=True,
                         capture_output=True, text=True, env=env).stdout
    return [line.split() for line in out.splitlines() if line.strip()]


def count(url, sql):
    return int(sql_rows(url, "SELECT COUNT(*) FROM (%s) X" % sql)[0][0])


class ClusterKill(unittest.TestCase):
    root = None
    bin = None
    engine = "postgresql"

    @classmethod
    def setUpClass(cls):
        variable = {"postgresql": "KIV_TEST_POSTGRES", "firebird": "KIV_TEST_FIREBIRD"}[cls.engine]
        if not os.environ.get(variable):
            raise unittest.SkipTest(variable + " is not set")
        if not shutil.which("haproxy") and not os.path.exists("/usr/sbin/haproxy"):
            raise unittest.SkipTest("haproxy is not installed")
        cls.env = dict(os.environ, KIV_BIN_DIR=cls.bin, KIV_CLUSTER_SEED_ARGS="--flights 200",
                       KIV_CLUSTER_ENGINE=cls.engine,
                       KIV_VAR_DIR=os.path.join(os.environ.get("KIV_VAR_DIR", cls.root + "/var"), "cluster-" + cls.engine))
        cls.script = os.path.join(cls.root, "scripts", "cluster.sh")
        out = subprocess.run(["bash", cls.script, "start", "3"], env=cls.env, check=True, capture_output=True,
                             text=True)
        for line in out.stdout.splitlines():
            name, value = line.replace("export ", "").split("=", 1)
            cls.env[name] = value.strip("'")
        cls.balancer = cls.env["KIV_CLUSTER"]
        cls.db = cls.env["KIV_CLUSTER_DB"]

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["bash", cls.script, "stop"], env=cls.env, capture_output=True)

    def servers(self):
        out = subprocess.run(["bash", self.script, "status"], env=self.env, check=True, capture_output=True,
                             text=True).stdout
        return [line.split() for line in out.splitlines()]

    def test_a_server_killed_under_load_loses_nothing(self):
        http = Http(self.balancer)
        status, body = http.post("/session", {"operator": "DEMO", "password": "demo"})
        self.assertEqual(status, 200, body)
        token = body["token"]
        branch = sql_rows(self.db, "SELECT MIN(CDFILIAL) FROM PARAMCOMIS WHERE IDINTKIVPCP = '1'")[0][0]
        day = datetime.datetime.combine(datetime.date.today(), datetime.time())
        status, body = http.call(token, "GetVooDisp", [0, 0, branch, wire(day)])
        self.assertEqual(status, 200, body)
        packet = body["result"]["data"]
        names = [f["name"] for f in packet["fields"]]
        legs = [dict(zip(names, r)) for r in packet["rows"]]
        self.assertGreaterEqual(len(legs), CLIENTS // SHARING * 2, "the demo day has too few legs")
        random.Random(7).shuffle(legs)
        groups = [legs[i * 2:i * 2 + 2] for i in range(CLIENTS // SHARING)]

        outcomes = Outcomes()
        stop = threading.Event()

        def workstation(n):
            me = Http(self.balancer)
            group = groups[n % len(groups)]
            corrector = n < len(groups)      # one workstation per group corrects its forecasts
            status, body = me.post("/session", {"operator": "DEMO", "password": "demo"})
            if outcomes.note("login", status, body) != "ok":
                return
            tok = body["token"]
            with outcomes.lock:
                outcomes.tokens.append(tok)
            rng = random.Random(n)
            bump = 0
            while not stop.is_set():
                for method in ("GetParamComis", "GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"):
                    params = [branch] if method == "GetParamComis" else [0, 0, branch, wire(day)]
                    outcomes.note(method, *me.call(tok, method, params))
                leg = group[rng.randrange(len(group))]
                legkey = (leg["CDCIA"], leg["NRVOO"], leg["CDTRECHO"], leg["DTDECOLVOO"])
                if corrector:
                    # The corrector alone builds and corrects its legs' forecasts (a new build
                    # replaces the corrections); the other workstations of the group race it by
                    # generating the same legs.
                    kind = outcomes.note("GeraPrevPax", *me.call(tok, "GeraPrevPax",
                                                                 [branch, leg_line(leg), "1", "", "",
                                                                  wire(datetime.datetime.now()), "", "9", "P", 0]))
                    with outcomes.lock:
                        if kind == "ok":
                            for key in [k for k in outcomes.corrections if k[:4] == legkey]:
                                del outcomes.corrections[key]
                        elif kind == "server lost":
                            outcomes.uncertain.add(legkey)
                    status, body = me.call(tok, "GetPrevPaxTemp",
                                           [branch, leg["CDCIA"], leg["NRVOO"], leg["CDTRECHO"], leg["DTDECOLVOO"]])
                    if outcomes.note("GetPrevPaxTemp", status, body) == "ok" and body["result"]["data"]["rows"]:
                        fc = body["result"]["data"]
                        fnames = [f["name"] for f in fc["fields"]]
                        pax, cls_ = fnames.index("QTTOTPAXATPPT"), fnames.index("CDCLASSEPPT")
                        row = fc["rows"][0]
                        bump += 1
                        new = list(row)
                        new[pax] = int(row[pax] or 0) + bump
                        delta = {"fields": fc["fields"],
                                 "changes": [{"kind": "modify", "original": row, "current": new}]}
                        kind = outcomes.note("SetPrevPaxTemp", *me.call(tok, "SetPrevPaxTemp", [delta]))
                        with outcomes.lock:
                            if kind == "ok":
                                outcomes.corrections[legkey + (row[cls_],)] = new[pax]
                            elif kind == "server lost":
                                outcomes.uncertain.add(legkey)
                if not corrector or rng.random() < 0.2:
                    outcomes.note("GeraPlanoVoo", *me.call(tok, "GeraPlanoVoo",
                                                           [leg_line(leg, branch), branch, "DEMO", False]))

        threads = [threading.Thread(target=workstation, args=(n,)) for n in range(CLIENTS)]
        for t in threads:
            t.start()
        time.sleep(KILL_AT)
        subprocess.run(["bash", self.script, "kill", "2"], env=self.env, check=True, capture_output=True)
        time.sleep(REVIVE_AFTER)
        subprocess.run(["bash", self.script, "revive", "2"], env=self.env, check=True, capture_output=True)
        time.sleep(max(0, RUN_SECONDS - KILL_AT - REVIVE_AFTER))
        stop.set()
        for t in threads:
            t.join(120)
        self.assertFalse(any(t.is_alive() for t in threads), "a workstation hangs")

        summary = ", ".join("%s %s: %d" % (m, k, c) for (m, k), c in sorted(outcomes.counts.items()))
        print("calls: " + summary, file=sys.stderr)
        for item in outcomes.lost[:5] + outcomes.lost[-5:]:
            print(item, file=sys.stderr)
        for refusal in sorted(outcomes.refusals):
            print("refused: %s: %s" % refusal, file=sys.stderr)
        self.assertEqual(outcomes.unclear, [], "calls without a clear answer")
        engine_texts = [r for r in outcomes.refusals if ENGINE_TEXT.search(r[1])]
        self.assertEqual(engine_texts, [], "refusals in the engine's own words")
        self.assertGreater(outcomes.counts.get(("GeraPlanoVoo", "ok"), 0), 0, "no generation succeeded")
        self.assertGreater(outcomes.counts.get(("SetPrevPaxTemp", "ok"), 0), 0, "no correction succeeded")

        # each leg planned at most once (per take-off), and no plan without its classes
        self.assertEqual(count(self.db, "SELECT CDFILIAL FROM PLANOVOO GROUP BY CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                                        "DTHRPLAVOOPV HAVING COUNT(*) > 1"), 0)
        self.assertEqual(count(self.db, "SELECT P.NRVOO FROM PLANOVOO P WHERE NOT EXISTS (SELECT 1 FROM "
                                        "PLANOVOOCLASSE C WHERE C.CDFILIAL = P.CDFILIAL AND C.CDCIA = P.CDCIA AND "
                                        "C.NRVOO = P.NRVOO AND C.CDTRECHO = P.CDTRECHO AND "
                                        "C.DTHRPLAVOOPV = P.DTHRPLAVOOPV)"), 0)
        # never both a plan and a forecast for one take-off
        self.assertEqual(count(self.db, "SELECT P.NRVOO FROM PLANOVOO P JOIN PREVPAXTEMP T ON "
                                        "T.CDFILIAL = P.CDFILIAL AND T.CDCIAPPT = P.CDCIA AND T.NRVOOPPT = P.NRVOO "
                                        "AND T.CDTRECHOPPT = P.CDTRECHO AND T.DTHRPLAPPT = P.DTHRPLAVOOPV"), 0)
        # every accepted correction is in the plan of its leg
        for (cia, voo, trecho, takeoff, cls_), value in outcomes.corrections.items():
            if (cia, voo, trecho, takeoff) in outcomes.uncertain:
                continue
            rows = sql_rows(self.db, "SELECT QTTOTPAX FROM PLANOVOOCLASSE WHERE CDFILIAL = '%s' AND CDCIA = '%s' AND "
                                     "NRVOO = '%s' AND CDTRECHO = '%s' AND CDCLASSE = '%s' AND DTHRPLAVOOPV = '%s'"
                            % (branch, cia, voo, trecho, cls_, takeoff.replace("T", " ")))
            if rows:
                self.assertEqual(int(rows[0][0]), value, "the correction of %s %s/%s %s is missing from its plan"
                                 % (cia, voo, trecho, cls_))

        # every session is still valid on every server, the revived one too
        for number, port, pid in self.servers():
            self.assertNotEqual(pid, "down", "server %s is down" % number)
            direct = Http("127.0.0.1:" + port)
            for tok in outcomes.tokens:
                status, body = direct.call(tok, "GetParamComis", [branch])
                self.assertEqual(status, 200, "server %s refused a session: %s" % (number, body))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--engine", choices=("postgresql", "firebird"), default="postgresql")
    args, rest = parser.parse_known_args()
    ClusterKill.root, ClusterKill.bin, ClusterKill.engine = args.root, args.bin, args.engine
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

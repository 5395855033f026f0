#!/usr/bin/env python3
"""A client of the application server written with Python's standard library only.

It seeds a demo database, starts kiv-appserver on a free port, logs in, and reads the packets
of GetParamComis and GetVooDisp: the wire protocol is plain JSON-RPC over HTTP.

    stdlib_client.py --seed <kiv-seed> --server <kiv-appserver>
"""
import argparse
import datetime
import json
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

OBJECT = "/Kiv21100.rdmGeraPlanVoo"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class StdlibClient(unittest.TestCase):
    seed = None
    server = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.db = cls.tmp.name + "/demo.db"
        subprocess.run([cls.seed, "--db", cls.db], check=True, stdout=subprocess.DEVNULL)
        cls.port = free_port()
        cls.proc = subprocess.Popen([cls.server, "--db", cls.db, "--listen", "127.0.0.1:%d" % cls.port],
                                    stderr=subprocess.PIPE)
        cls.base = "http://127.0.0.1:%d" % cls.port
        for _ in range(100):
            try:
                with urllib.request.urlopen(cls.base + "/health", timeout=2) as r:
                    if r.read() == b"ok":
                        break
            except OSError:
                time.sleep(0.1)
        else:
            raise RuntimeError("kiv-appserver does not answer")
        # The database is a plain SQLite file: the branch that works with take-off times.
        with sqlite3.connect(cls.db) as con:
            cls.branch = con.execute(
                "SELECT MIN(CDFILIAL) FROM PARAMCOMIS WHERE IDINTKIVPCP = '1'").fetchone()[0]

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(10)
        cls.proc.stderr.close()
        cls.tmp.cleanup()

    def post(self, path, body, token=None):
        data = json.dumps(body).encode("utf-8")
        req = urllib.request.Request(self.base + path, data=data, method="POST",
                                     headers={"Content-Type": "application/json"})
        if token:
            req.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, json.loads(r.read().decode("utf-8"))
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read().decode("utf-8") or "{}")

    def login(self):
        status, body = self.post("/session", {"operator": "DEMO", "password": "demo"})
        self.assertEqual(status, 200)
        return body["token"]

    def call(self, token, method, params, call_id=1):
        status, body = self.post(OBJECT, {"jsonrpc": "2.0", "id": call_id, "method": method, "params": params},
                                 token)
        self.assertEqual(status, 200)
        self.assertEqual(body["jsonrpc"], "2.0")
        self.assertEqual(body["id"], call_id)
        self.assertNotIn("error", body, body.get("error"))
        return body["result"]

    def test_refused_without_a_session(self):
        status, _ = self.post(OBJECT, {"jsonrpc": "2.0", "id": 1, "method": "GetParamComis",
                                       "params": [self.branch]})
        self.assertEqual(status, 401)
        status, body = self.post("/session", {"operator": "DEMO", "password": "wrong"})
        self.assertEqual(status, 401)
        self.assertIn("error", body)

    def test_parameters_of_the_branch(self):
        result = self.call(self.login(), "GetParamComis", [self.branch])
        packet = result["data"]
        self.assertEqual([f["name"] for f in packet["fields"]],
                         ["DTHRULTGERA", "IDTPGERBREAK", "IDINTKIVPCP", "QTMINBREAK", "QTMININTBD",
                          "CDGRUPOPALTDEL", "DTBLOQDEL"])
        self.assertEqual(len(packet["rows"]), 1)
        row = dict(zip([f["name"] for f in packet["fields"]], packet["rows"][0]))
        self.assertEqual(row["IDINTKIVPCP"], "1")
        self.assertEqual(result["params"], [self.branch])

    def test_available_flights_of_today(self):
        today = datetime.date.today()
        params = [0, 0, self.branch, today.isoformat() + "T00:00:00"]
        result = self.call(self.login(), "GetVooDisp", params, call_id="disp")
        packet = result["data"]
        fields = packet["fields"]
        self.assertEqual([f["name"] for f in fields],
                         ["SGCIA", "CDCIA", "NRVOO", "CDTRECHO", "IDTIPVOO", "SGBASEORI", "SGBASEDES",
                          "CDFILIAL", "HRPRODVOO", "HRDECOLVOO", "DTDECOLVOO"])
        self.assertEqual(fields[-1]["type"], "datetime")
        self.assertEqual(fields[0], {"name": "SGCIA", "type": "string", "size": 5})
        self.assertGreater(len(packet["rows"]), 0)
        companies = []
        for values in packet["rows"]:
            row = dict(zip([f["name"] for f in fields], values))
            self.assertEqual(row["CDFILIAL"], self.branch)
            takeoff = datetime.datetime.fromisoformat(row["DTDECOLVOO"])
            self.assertEqual(takeoff.date(), today)
            self.assertEqual(takeoff.strftime("%H:%M"), row["HRDECOLVOO"])
            companies.append((row["SGCIA"], row["NRVOO"], row["CDTRECHO"]))
        self.assertEqual(companies, sorted(companies))  # ordering 0: airline, flight, leg
        self.assertEqual(result["params"], params)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", required=True)
    parser.add_argument("--server", required=True)
    args, rest = parser.parse_known_args()
    StdlibClient.seed, StdlibClient.server = args.seed, args.server
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

#pragma once
// Creates the flight-plan schema on an empty database of any engine, from the DDL script of
// its dialect (schema/<engine>.sql, built into the library as a resource).
#include "framework/core/dbtarget.h"
#include "framework/core/kivcoreexport.h"

#include <QString>
#include <QStringList>

namespace kiv {

class TDMDBGeral;

class KIVCORE_EXPORT SchemaInstaller {
public:
    // The DDL script of a dialect.
    static QString script(Dialect dialect);
    // A script cut into statements: comments removed, isql's SET TERM obeyed, quoted texts and
    // PostgreSQL's $$ bodies kept whole, COMMIT lines dropped (each step commits by itself).
    static QStringList statements(const QString &script);
    // The tables the script creates, in creation order.
    static QStringList tables(Dialect dialect);

    static bool isInstalled(TDMDBGeral &db);
    // Runs the script; raises kiv::DatabaseError with the engine's text when a step fails.
    // SQLite and PostgreSQL install in one transaction; Firebird commits each step.
    static void install(TDMDBGeral &db);
    // Installs when missing; true when it did.
    static bool ensure(TDMDBGeral &db);
    // Drops every table (and Firebird's routines) that exists, in reverse order.
    static void drop(TDMDBGeral &db);
};

} // namespace kiv

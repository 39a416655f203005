#pragma once
// Creates every table and index of a schema description on a connection, in one
// transaction, skipping what already exists (running it again changes nothing) and adding
// the columns a table made by an earlier version lacks. Records the
// description's version in SV_CONFIG ("schema.version").
#include "appserver/schema/SchemaDescription.h"
#include "appserver/schema/SqlDialect.h"

class SchemaBuilder {
public:
    // Throws EDatabaseError (with the database's message and the failing statement); nothing
    // is left half-created.
    static void create(QSqlDatabase& db, const SqlDialect& dialect,
                       const SchemaDescription& schema = SchemaDescription::standard());
    // Names of the description's tables that the connection lacks.
    static QStringList missingTables(QSqlDatabase& db, const SqlDialect& dialect,
                                     const SchemaDescription& schema = SchemaDescription::standard());
};

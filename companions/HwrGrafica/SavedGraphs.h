#pragma once
// The saved dynamic graphs of a program in GN_DGRAF, through the module's data table
// (provider "DtsPDGraf"): RMT_DGRA numbered by the server, NOM_DGRA the name, GRA_PLAN the
// definition as JSON.
#include "GraphModel.h"

#include "tarvel/CompanionData.h"

#include <QList>
#include <QString>

namespace SavedGraphs {

struct Saved {
    int number = 0;
    QString name;
    GraphDefinition definition;
};

// The program's graphs by number; false (with the reason) when they cannot be read.
bool list(const TarvelCompanionData* data, const QString& program, QList<Saved>* out, QString* error);
// Saves a new graph; its number, or 0 with the reason.
int insert(const TarvelCompanionData* data, const QString& program, const QString& user, const QString& name,
           const GraphDefinition& d, QString* error);
// Renames and redefines a saved graph; false with the reason.
bool update(const TarvelCompanionData* data, const QString& program, int number, const QString& name,
            const GraphDefinition& d, QString* error);
// Deletes the graphs of those numbers; false with the reason (nothing deleted).
bool remove(const TarvelCompanionData* data, const QString& program, const QList<int>& numbers, QString* error);

} // namespace SavedGraphs

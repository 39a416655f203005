#pragma once
// The statements of the spreadsheet export's two other sources: a registered detail
// dataset filtered like the main one, and the program's export statement (with the payroll
// tree's level names beside the level codes).
#include <QString>

#include <array>
#include <functional>

class TClientDataSet;
class TParams;

namespace ExportSql {

// From "WHERE" (the first, as a word, in any case) up to "ORDER BY" or the end; empty
// when the statement has none.
QString whereClause(const QString& sql);
// From the last "ORDER BY" to the end; empty when none.
QString orderByClause(const QString& sql);
bool hasWhere(const QString& sql);

// The detail's statement with the main statement's conditions and order: its WHERE
// turned into AND when the detail statement has a WHERE already.
QString detailStatement(const QString& detailSql, const QString& mainSql);

// The export statement: the program's text, the source's conditions, and the order;
// with structureOnly " AND 1=0 " before the order (" WHERE 1=0 " without conditions).
QString exportStatement(const QString& exportSql, const QString& sourceSql, bool structureOnly);

// The source's parameter values, by position, into the export statement's; dates as
// date-time.
void copyByPosition(TParams& target, const TParams& source);

} // namespace ExportSql

// The payroll tree's levels of a node: for levels 1 to 7 the level code and name.
class IPayrollTreeLevels {
public:
    struct Level {
        QString code;
        QString name;
    };
    using Levels = std::array<Level, 7>;

    virtual ~IPayrollTreeLevels() = default;
    virtual Levels levels(int node) = 0;
};

namespace ExportLevels {

// Adds DtfNmbNiv1..7 for each COD_NIV1..7 of the export dataset ("Nombre Nivel n", 90
// characters) and, with COD_NIV7, DtfCodNiveles ("Códigos de Nivel", 20). The dataset is
// closed and its fields persistent.
void addLevelFields(TClientDataSet& exportDataSet);
// Whether all seven level codes are there (the names are then computed).
bool hasAllLevels(const TClientDataSet& exportDataSet);
// Computes the level fields from the tree (asked once per node during an export);
// without a service, "El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor.".
void computeLevels(TClientDataSet& exportDataSet, IPayrollTreeLevels* service);
// DtfCodNiveles: the codes of levels 2 to 7, three digits for levels 3, 6 and 7 and two
// for the others, left-padded with zeros or cut to their first digits.
QString levelCodes(const IPayrollTreeLevels::Levels& levels);

} // namespace ExportLevels

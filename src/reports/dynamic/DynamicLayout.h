#pragma once
// The layouts of a dynamic report: the standard layout every new report starts from (letter
// paper, the company header, a column header, a data band and a footer) and the automatic
// table of the chosen fields laid over it.
//
//     const reports::Report r = DynamicLayout::formaQuickDesigner({{u"Curso"_s, u"NOM_CURS"_s}}, fields);
//
// The report names two datasets: "QryGnEmpre" (the company of the header) and "QryDatos"
// (the master form's query, printed by "MasterData1").
#include "reports/ReportModel.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ChosenField {
    QString label; // the display label, the column's title
    QString name;  // the field name
    bool operator==(const ChosenField&) const = default;
};

namespace DynamicLayout {

inline constexpr int kMaximoCampos = 13;
// More than this many fields turn the page to landscape.
inline constexpr int kCamposVertical = 9;

inline const QString kEmpresa = QStringLiteral("QryGnEmpre");
inline const QString kDatos = QStringLiteral("QryDatos");
inline const QString kHeader = QStringLiteral("Header1");
inline const QString kMasterData = QStringLiteral("MasterData1");

// The company fields the header prints.
QStringList companyFields();

// The standard layout with its datasets and variables; dataFields are the field names of the
// query (for the designer's data tree).
reports::Report standardLayout(const QStringList& dataFields = {});

// The automatic layout of the chosen fields: more than kMaximoCampos is refused with the
// message users know, before anything is built.
reports::Report formaQuickDesigner(const QList<ChosenField>& fields, const QStringList& dataFields = {});

} // namespace DynamicLayout

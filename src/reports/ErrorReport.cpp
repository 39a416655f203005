/*
 * Builds the error log as a report: a template made in code and the data bound to it. plantilla()
 * lays out the page header, captions, a row band repeated over the errors and a total, with
 * bracketed expressions naming the fields and variables to print. The constructor loads that
 * template, numbers the entries into rows, binds the company data and sets the variables. Template
 * and bindings meet by name, so both sides use the same dataset keys and field lists.
 */
#include "reports/ErrorReport.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

namespace reports {

namespace {

// The first entry must stay the company code: the constructor fills that position from the report
// data when no dataset supplies it.
const QStringList kCompanyFields{QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR")};
// The constructor appends its row values in this order, so a change here must be made there too.
const QStringList kErrorFields{QStringLiteral("NRO_LINE"), QStringLiteral("RMT_THRD"), QStringLiteral("COD_USUA"),
                               QStringLiteral("COD_PROG"), QStringLiteral("COD_ERRO"), QStringLiteral("TXT_ERRO")};

ReportObject text(const QString& name, double left, double top, double width, double height, const QString& content,
                  double size = 9, bool bold = false, HAlign align = HAlign::Left)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = content;
    o.font.pointSize = size;
    o.font.bold = bold;
    o.hAlign = align;
    return o;
}

// Writes a field reference as the template expects it: the dataset, a dot and the field name in
// double quotes, all in brackets.
QString field(const QString& dataSet, const char* name)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, QLatin1String(name));
}

}  // namespace

Report ErrorReportDocument::plantilla()
{
    Report r;
    r.name = QStringLiteral("RptErrores");
    const double width = r.page.printableWidth();
    const QString& e = kErrores;

    Band header(BandKind::PageHeader, QStringLiteral("EncabezadoPagina"), 64);
    header.objects << text(QStringLiteral("NomEmpresa"), 0, 0, width * 0.7, 20, field(kEmpresa, "NOM_EMPR"), 12, true)
                   << text(QStringLiteral("Pagina"), width * 0.7, 0, width * 0.3, 20, QStringLiteral("Página [Page#] de [TotalPages#]"), 9,
                           false, HAlign::Right)
                   << text(QStringLiteral("NitEmpresa"), 0, 20, width * 0.7, 17, QStringLiteral("NIT: ") + field(kEmpresa, "NIT_EMPR"))
                   << text(QStringLiteral("Fecha"), width * 0.7, 20, width * 0.3, 17, QStringLiteral("[Date] [Time]"), 9, false, HAlign::Right)
                   << text(QStringLiteral("Titulo"), 0, 40, width, 22,
                           QStringLiteral("Log de Errores - Empresa ") + field(kEmpresa, "COD_EMPR") + QStringLiteral(" - Sesión [gInRmtLogP]"),
                           11, true, HAlign::Center);
    // With no height and a top of 63 in a band 64 high, this is a horizontal line along the bottom
    // of the header.
    ReportObject rule;
    rule.kind = ObjectKind::Line;
    rule.name = QStringLiteral("LineaEncabezado");
    rule.top = 63;
    rule.width = width;
    rule.height = 0;
    header.objects << rule;
    r.bands << header;

    // Columns: number, thread, user, program, code, message (the rest of the width).
    const double cols[] = {30, 38, 64, 80, 56};
    // Running sum of the widths: the columns start at 0, 30, 68, 132 and 212, and the message
    // begins at 268 and takes what remains of the printable width.
    double left = 0;
    QList<double> lefts;
    for (double c : cols) {
        lefts << left;
        left += c;
    }
    const double message = width - left;
    Band columns(BandKind::ColumnHeader, QStringLiteral("Columnas"), 18);
    const char* captions[] = {"#", "Hilo", "Usuario", "Programa", "Código"};
    for (int i = 0; i < 5; ++i)
        columns.objects << text(QStringLiteral("Col%1").arg(i + 1), lefts[i], 0, cols[i], 17, QString::fromUtf8(captions[i]), 9, true);
    columns.objects << text(QStringLiteral("Col6"), left, 0, message, 17, QStringLiteral("Error"), 9, true);
    // Runs after the message caption is added and before the band is copied into the report, so
    // all six captions get the underline.
    for (ReportObject& o : columns.objects)
        o.frame.bottom = true;
    r.bands << columns;

    Band rows(BandKind::MasterData, QStringLiteral("Errores"), 17);
    rows.dataSet = e;
    rows.stretch = true;
    const char* fields[] = {"NRO_LINE", "RMT_THRD", "COD_USUA", "COD_PROG", "COD_ERRO"};
    for (int i = 0; i < 5; ++i)
        rows.objects << text(QStringLiteral("Dato%1").arg(i + 1), lefts[i], 0, cols[i], 16, field(e, fields[i]));
    // Only the message wraps and stretches; with the band's own stretch, a long message makes its
    // row taller instead of being cut.
    ReportObject msg = text(QStringLiteral("TxtErro"), left, 0, message, 16, field(e, "TXT_ERRO"));
    msg.stretch = true;
    msg.wordWrap = true;
    rows.objects << msg;
    r.bands << rows;

    Band summary(BandKind::Summary, QStringLiteral("Resumen"), 24);
    summary.objects << text(QStringLiteral("Total"), 0, 4, width, 18, QStringLiteral("Total de errores: [gInErrores]"), 9, true);
    r.bands << summary;

    r.addDataSet({kEmpresa, kCompanyFields, QString()});
    r.addDataSet({kErrores, kErrorFields, QString()});
    // Declared empty so the template's expressions have names to refer to; the constructor gives
    // them their values.
    r.setVariable(QStringLiteral(" Reporte"), QStringLiteral("gInRmtLogP"), QString());
    r.setVariable(QStringLiteral(" Reporte"), QStringLiteral("gInErrores"), QString());
    return r;
}

ErrorReportDocument::ErrorReportDocument(const GnErrorReport& data)
    : m_component(std::make_unique<TReportComponent>()), m_errores(kErrorFields)
{
    m_component->setName(QStringLiteral("RptErrores"));
    m_component->setReport(plantilla());
    int n = 0;
    // Numbers start at 1, so the last row's number equals the total printed in the summary.
    for (const GnErrorEntry& entry : data.entries)
        m_errores.append({++n, entry.thread, entry.user, entry.program, entry.code, entry.message});
    m_component->bindSource(kErrores, &m_errores);

    TDataSet* company = data.companyDataSet;
    // True only for an open dataset that has all three company fields; the short circuit keeps a
    // null or closed one from being searched.
    bool whole = company && company->active();
    for (const QString& f : kCompanyFields)
        whole = whole && company->findField(f);
    if (whole) {
        m_component->bindDataSet(kEmpresa, company);
    } else {
        QVariantList row;
        for (const QString& f : kCompanyFields) {
            TField* value = company && company->active() && !company->isEmpty() ? company->findField(f) : nullptr;
            row << (value ? value->value() : f == kCompanyFields[0] ? QVariant(int(data.company)) : QVariant());
        }
        // Held as a member because the component is given only a pointer to it.
        m_empresa = std::make_unique<RowsSource>(kCompanyFields, QVector<QVariantList>{row});
        m_component->bindSource(kEmpresa, m_empresa.get());
    }
    m_component->setVariable(QStringLiteral("gInRmtLogP"), data.session);
    m_component->setVariable(QStringLiteral("gInErrores"), int(data.entries.size()));
}

ErrorReportDocument::~ErrorReportDocument()
{
    // The component walks the sources until it goes: it goes first.
    m_component.reset();
}

}  // namespace reports

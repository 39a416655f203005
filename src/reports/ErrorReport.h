#pragma once
// The error report of a process (the general services data module's GenerarRptError): the
// company of the report's company pipe at the head of every page, then the session's errors
// one per line (thread, user, program, code, message; a long message wraps), and the count.
//
//     reports::ErrorReportDocument doc(gn->errorReport(session, empresa, false));
//     reports::ReportPreview::show(doc.component(), parent);   // or doc.component().render(sink)
//
// The company pipe "QryGnEmpre" is the caller's company dataset when it has the fields the
// report prints (COD_EMPR, NOM_EMPR, NIT_EMPR), else a copy of what it has of its current row
// (the company number alone when there is no dataset). The errors are "CdsRptErrores".
#include "data/TDtmGnLibre.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportModel.h"
#include "reports/TReportComponent.h"

#include <memory>

namespace reports {

class ErrorReportDocument {
public:
    static inline const QString kEmpresa = QStringLiteral("QryGnEmpre");
    static inline const QString kErrores = QStringLiteral("CdsRptErrores");

    explicit ErrorReportDocument(const GnErrorReport& data);
    ~ErrorReportDocument();
    ErrorReportDocument(const ErrorReportDocument&) = delete;
    ErrorReportDocument& operator=(const ErrorReportDocument&) = delete;

    TReportComponent& component() { return *m_component; }
    // The layout the document runs.
    static Report plantilla();

private:
    std::unique_ptr<TReportComponent> m_component;
    RowsSource m_errores;
    std::unique_ptr<RowsSource> m_empresa;
};

}  // namespace reports

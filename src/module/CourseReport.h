#pragma once
// The printed course report: the course records of the current query, each with its profile
// rows, under the company header. The template is kept in the report engine's stored form as
// a resource of the module (":/module/reports/ReporteBiZelcu.json") and runs on the data
// module's three pipes:
//   "QryBiZelcu"  the course records, with the texts the template asks for per record:
//                 DtfUnidad (the unit words), DtfVerificado and DtfReqMinimos ("Si"/"No"),
//                 gStRLEmpleado and gStCantAdjun (the data module's report values), and the
//                 profile rows as aligned columns of lines (PRF_TIPO, PRF_REQUISITO,
//                 PRF_ESPECIFICACION, PRF_PUN_REQU, PRF_PUN_OBTE; PRF_CANTIDAD rows);
//   "QryBiDtpnf"  the profile rows of the record being printed;
//   "QryGnEmpre"  the company of the header.
// The report variables gStCodUsua and gStNomProg are the data module's values.
#include "reports/ReportDataSource.h"
#include "reports/ReportModel.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class TDtmBiZelcu;

class CourseReportSource : public reports::ReportDataSource {
public:
    explicit CourseReportSource(TDtmBiZelcu* dtm);
    ~CourseReportSource() override;

    QStringList fieldNames() const override;
    bool hasField(const QString& field) const override;
    QString fieldLabel(const QString& field) const override;
    void open() override;
    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    QVariant value(const QString& field) const override;
    QString displayText(const QString& field) const override;

    // The names the source adds to the course record's fields.
    static QStringList reportFields();

private:
    // The values of the record the cursor is on, computed once per record.
    const QHash<QString, QVariant>& computed() const;

    TDtmBiZelcu* m_dtm;
    std::unique_ptr<reports::TDataSetSource> m_courses;
    mutable int m_computedFor = -1;
    mutable QHash<QString, QVariant> m_computed;
};

namespace CourseReport {

inline const QString kCursos = QStringLiteral("QryBiZelcu");
inline const QString kPerfiles = QStringLiteral("QryBiDtpnf");
inline const QString kEmpresa = QStringLiteral("QryGnEmpre");

// The template of the module (throws EReportFormatError if the resource were damaged).
reports::Report plantilla();

} // namespace CourseReport

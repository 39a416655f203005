/*
 * Presents the course dataset to the report engine with extra fields that are worked out per
 * record. Moving the cursor goes through to the wrapped dataset source and discards the cached
 * values; the next value or displayText call fills them again through computed(). Names found
 * among the computed values are answered from there, and others go to the wrapped source. The data
 * module is not owned and must outlive the source.
 */
#include "module/CourseReport.h"

#include "data/SClientDataSet.h"
#include "module/TDtmBiZelcu.h"
#include "platform/db/TField.h"
#include "reports/ReportStore.h"

#include <QFile>

namespace {

const QString kUnidad = QStringLiteral("DtfUnidad");
const QString kVerificado = QStringLiteral("DtfVerificado");
const QString kReqMinimos = QStringLiteral("DtfReqMinimos");
const QString kEmpleado = QStringLiteral("gStRLEmpleado");
const QString kAdjuntos = QStringLiteral("gStCantAdjun");
const QString kCantidad = QStringLiteral("PRF_CANTIDAD");

// The profile columns and the profile field each one lists.
struct ProfileColumn {
    // name is what the template asks for, field is the column read from the profile dataset, and
    // label is the heading shown.
    const char* name;
    const char* field;
    const char* label;
};
constexpr ProfileColumn kProfileColumns[] = {
    {"PRF_TIPO", "DtfTipo", "Tipo"},
    {"PRF_REQUISITO", "DtfNmbPerfil", "Requisito"},
    {"PRF_ESPECIFICACION", "DtfNmbEspecificacion", "Especificación"},
    {"PRF_PUN_REQU", "PUN_REQU", "Puntaje Requerido"},
    {"PRF_PUN_OBTE", "PUN_OBTE", "Puntaje Obtenido"},
};

} // namespace

// Resources of a static library are registered by hand, outside any namespace.
static void initCourseReportResource()
{
    Q_INIT_RESOURCE(CourseReport);
}

CourseReportSource::CourseReportSource(TDtmBiZelcu* dtm)
    : m_dtm(dtm), m_courses(std::make_unique<reports::TDataSetSource>(dtm->QryBiZelcu()))
{
}

CourseReportSource::~CourseReportSource() = default;

QStringList CourseReportSource::reportFields()
{
    // A name added here also needs a value in computed(), otherwise hasField accepts it and
    // value() looks for it in the course dataset.
    QStringList out{kUnidad, kVerificado, kReqMinimos, kEmpleado, kAdjuntos, kCantidad};
    for (const ProfileColumn& c : kProfileColumns)
        out << QLatin1String(c.name);
    return out;
}

QStringList CourseReportSource::fieldNames() const
{
    return m_courses->fieldNames() + reportFields();
}

bool CourseReportSource::hasField(const QString& field) const
{
    // Case is ignored here to match the lookup by upper-case key in value() and displayText().
    return m_courses->hasField(field) || reportFields().contains(field, Qt::CaseInsensitive);
}

QString CourseReportSource::fieldLabel(const QString& field) const
{
    // The label is UTF-8 because of its accents. The other added fields have no label of their own
    // here and are passed on to the course source.
    for (const ProfileColumn& c : kProfileColumns)
        if (field.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.label);
    return m_courses->fieldLabel(field);
}

void CourseReportSource::open()
{
    m_courses->open();
}

void CourseReportSource::first()
{
    // The cache is keyed by record number, which can be the same after a reopening, so a move has
    // to clear the key.
    m_computedFor = -1;
    m_courses->first();
}

void CourseReportSource::next()
{
    m_computedFor = -1;
    m_courses->next();
}

bool CourseReportSource::eof() const
{
    return m_courses->eof();
}

int CourseReportSource::recordCount() const
{
    return m_courses->recordCount();
}

const QHash<QString, QVariant>& CourseReportSource::computed() const
{
    SClientDataSet* z = m_dtm->QryBiZelcu();
    // The record number is the cache key, with -1 standing for a closed dataset.
    const int row = z->active() ? z->recNo() : -1;
    if (row == m_computedFor)
        return m_computed;
    m_computed.clear();
    m_computedFor = row;
    // With no record the map stays empty, and lookups fall through to the course source.
    if (row < 0 || z->isEmpty())
        return m_computed;
    // A column missing from the query reads as an empty text instead of failing.
    auto text = [z](const char* field) {
        const TField* f = z->findField(QLatin1String(field));
        return f ? f->asString().trimmed() : QString();
    };
    // Keys are stored in upper case because the lookups convert the requested name the same way.
    m_computed.insert(kUnidad.toUpper(), TDtmBiZelcu::unidadTiempoTexto(text("UNI_TIEM")));
    m_computed.insert(kVerificado.toUpper(), TDtmBiZelcu::siNoTexto(text("DAT_VERI")));
    m_computed.insert(kReqMinimos.toUpper(), TDtmBiZelcu::siNoTexto(text("IND_VARM")));
    m_computed.insert(kEmpleado.toUpper(), m_dtm->reportValue(kEmpleado));
    m_computed.insert(kAdjuntos.toUpper(), m_dtm->reportValue(kAdjuntos));

    // The profile rows the data module opened for this record, read without moving their
    // cursor: one line per row in every column, so the columns stay aligned.
    SClientDataSet* p = m_dtm->QryBiDtpnf();
    // A closed profile dataset counts as 0 rows, which leaves the profile columns blank.
    const int rows = p->active() ? p->recordCount() : 0;
    m_computed.insert(kCantidad.toUpper(), rows);
    for (const ProfileColumn& c : kProfileColumns) {
        const TField* f = p->active() ? p->findField(QLatin1String(c.field)) : nullptr;
        QStringList lines;
        // A blank value still adds its line: rows "A", "" and "C" give "A", an empty line and "C",
        // level with the neighbouring columns. An absent field gives an empty text.
        for (int i = 0; f && i < rows; ++i)
            lines << p->displayTextAt(i, f->index()).trimmed();
        // This key is not converted, so the names in kProfileColumns must stay in upper case to be
        // found.
        m_computed.insert(QString::fromLatin1(c.name), lines.join(QLatin1Char('\n')));
    }
    return m_computed;
}

QVariant CourseReportSource::value(const QString& field) const
{
    const QString key = field.toUpper();
    const QHash<QString, QVariant>& values = computed();
    const auto it = values.constFind(key);
    // A computed value takes precedence over a course field of the same name.
    if (it != values.cend())
        return *it;
    return m_courses->value(field);
}

QString CourseReportSource::displayText(const QString& field) const
{
    const QString key = field.toUpper();
    const QHash<QString, QVariant>& values = computed();
    const auto it = values.constFind(key);
    // The row count is held as a number and becomes text here, 2 as "2".
    if (it != values.cend())
        return it->toString();
    return m_courses->displayText(field);
}

namespace CourseReport {

reports::Report plantilla()
{
    // Must run before the file is opened, since the path does not exist until the resource is
    // registered.
    initCourseReportResource();
    QFile f(QStringLiteral(":/module/reports/ReporteBiZelcu.json"));
    if (!f.open(QIODevice::ReadOnly))
        throw reports::EReportFormatError(QStringLiteral("El diseño del reporte de cursos no está en el módulo."));
    return reports::ReportStore::load(f.readAll());
}

} // namespace CourseReport

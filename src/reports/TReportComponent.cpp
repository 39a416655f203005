/*
 * Holds a report model with its data bindings and variables, and prepares what is needed to print
 * it. Bindings are kept under upper-cased names, each either a dataset or a ready source. For each
 * printing, startRun builds a fresh script, copies the variables into it and binds the sources;
 * the returned Run owns what was created for it. Rendering and PDF export each use a Run of their
 * own.
 */
#include "reports/TReportComponent.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPainter.h"
#include "reports/ReportScript.h"
#include "reports/ReportStore.h"
#include "reports/TVxFrxDataSet.h"

#include <QDateTime>

namespace reports {
namespace {

QList<TReportComponent*>& registry()
{
    // Created on first use, so components constructed during static initialisation find it ready.
    static QList<TReportComponent*> list;
    return list;
}

}  // namespace

TReportComponent::TReportComponent(QObject* owner) : TComponent(owner)
{
    registry().append(this);
}

TReportComponent::~TReportComponent()
{
    registry().removeOne(this);
    // Deletes the reference holders made by bindDataSet, not the datasets they point to.
    qDeleteAll(m_dataSets);
}

QList<TReportComponent*> TReportComponent::all()
{
    // Returns a copy of the list, which stays iterable while components come and go, but its
    // pointers own nothing.
    return registry();
}

void TReportComponent::loadFromBytes(const QByteArray& bytes)
{
    // If load throws, the assignment never happens and the previous report stays in place.
    m_report = ReportStore::load(bytes);
}

QByteArray TReportComponent::saveToBytes() const
{
    return ReportStore::save(m_report);
}

void TReportComponent::bindDataSet(const QString& name, TDataSet* dataSet)
{
    const QString key = name.toUpper();
    // A name has one binding at a time, so the last bind call wins whichever kind it is.
    m_sources.remove(key);
    // A reference to the slot itself: a new key starts as null and gets its holder below, while a
    // rebound name reuses the one it has.
    auto*& ref = m_dataSets[key];
    if (!ref)
        ref = new TComponentRef<TDataSet>();
    *ref = dataSet;
    m_dataSetNames.insert(key, name);
}

void TReportComponent::bindSource(const QString& name, ReportDataSource* source)
{
    const QString key = name.toUpper();
    // For an unknown key take gives null, which delete ignores. The source passed in is not owned
    // and must outlive any run that uses it.
    delete m_dataSets.take(key);
    m_sources.insert(key, source);
    m_dataSetNames.insert(key, name);
}

void TReportComponent::unbind(const QString& name)
{
    const QString key = name.toUpper();
    delete m_dataSets.take(key);
    m_sources.remove(key);
    m_dataSetNames.remove(key);
}

QStringList TReportComponent::boundNames() const
{
    // Gives the names as last passed to a bind call, not the upper-cased keys.
    return m_dataSetNames.values();
}

QStringList TReportComponent::fieldNamesOf(const QString& name) const
{
    const QString key = name.toUpper();
    if (ReportDataSource* src = m_sources.value(key))
        return src->fieldNames();
    QStringList out;
    if (const auto* ref = m_dataSets.value(key); ref && ref->get())
        for (const TField* f : ref->get()->fields())
            out << f->fieldName();
    return out;
}

void TReportComponent::setVariable(const QString& name, const QVariant& value)
{
    // Reaches only runs started afterwards; a script already made keeps its own values.
    m_variables.insert(name, value);
}

TReportComponent::Run::~Run()
{
    // The sources put their datasets back before the script that reads them goes.
    m_owned.clear();
    m_script.reset();
}

std::unique_ptr<TReportComponent::Run> TReportComponent::startRun(bool designing, const Report* report)
{
    const Report& model = report ? *report : m_report;
    std::unique_ptr<Run> run(new Run);
    run->m_script = std::make_unique<ReportScript>(model);
    ReportScript& script = *run->m_script;
    script.setStartTime(QDateTime::currentDateTime());
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        script.setVariable(it.key(), it.value());
    for (auto it = m_sources.cbegin(); it != m_sources.cend(); ++it)
        script.bind(m_dataSetNames.value(it.key()), it.value());
    for (auto it = m_dataSets.cbegin(); it != m_dataSets.cend(); ++it) {
        // A holder without a dataset leaves its name unbound, so a definition with SQL under that
        // name can take over below.
        if (!it.value()->get())
            continue;
        auto source = std::make_unique<TDataSetSource>(it.value()->get());
        script.bind(m_dataSetNames.value(it.key()), source.get());
        run->m_owned.push_back(std::move(source));
    }
    for (const DataSetDef& def : model.dataSets) {
        // Bindings made above take precedence over the report's own SQL, which is why this loop
        // comes last. Of two definitions with the same name, the first is used.
        if (def.sql.trimmed().isEmpty() || script.source(def.name))
            continue;
        auto sql = std::make_unique<TVxFrxDataSet>();
        sql->setName(def.name);
        // Without a default of the registry, the first connection among the report's owner's objects.
        if (!TVxFrxDBComponents::currentDefault())
            sql->takeConnectionFrom(owner());
        sql->setSQL(def.sql);
        sql->setScript(&script);
        sql->setDesigning(designing);
        script.bind(def.name, sql.get());
        run->m_owned.push_back(std::move(sql));
    }
    return run;
}

int TReportComponent::render(PageSink& sink)
{
    auto run = startRun();
    // Declared after run, so it is destroyed before the script it was given.
    ReportRenderer renderer(m_report, run->script());
    renderer.run(sink);
    return renderer.pageCount();
}

int TReportComponent::exportPdf(const QString& path, const std::function<bool(int)>& progress)
{
    auto run = startRun();
    // The qualification is needed: inside the class, the member of the same name hides the free
    // function.
    return reports::exportPdf(m_report, run->script(), path, progress);
}

}  // namespace reports

/*
 * Holds the report being designed, its selection and its current band, and turns edits into undo
 * steps. An editing method changes a copy of the report and passes it to commit; commit pushes a
 * SnapshotCommand, and the push itself runs redo, which calls restore to put the copy in place and
 * emit the signals. Objects and bands are found by name, because pointers into the report do not
 * outlive a commit. The current band is not part of the snapshots.
 */
#include "reports/designer/ReportDocument.h"

#include <QUndoCommand>
#include <algorithm>

namespace reports {

// One step: the report before and after (the model is small and its pictures are shared,
// so a copy of the whole report is the simplest exact undo).
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(ReportDocument* doc, const QString& text, Report before, Report after, QStringList selBefore,
                    QStringList selAfter, int mergeId)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_selBefore(std::move(selBefore)), m_selAfter(std::move(selAfter)), m_mergeId(mergeId)
    {
    }
    void undo() override { m_doc->restore(m_before, m_selBefore); }
    // Also runs when the command is pushed: this is how an edit first takes effect.
    void redo() override { m_doc->restore(m_after, m_selAfter); }
    int id() const override { return m_mergeId; }
    // The undo stack offers the next command here when both have the same id, so the cast needs
    // these ids to be used by this class alone. Moves from left 10 to 11 and from 11 to 12 become
    // one step from 10 to 12, since m_before stays. A different selection in between keeps them
    // apart.
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = static_cast<const SnapshotCommand*>(other);
        if (o->m_selBefore != m_selAfter)
            return false;
        m_after = o->m_after;
        m_selAfter = o->m_selAfter;
        return true;
    }

private:
    ReportDocument* m_doc;
    Report m_before, m_after;
    QStringList m_selBefore, m_selAfter;
    int m_mergeId;
};

namespace {

enum MergeIds { kMoveId = 1, kResizeId = 2 };

int bandOrder(BandKind k)
{
    switch (k) {
    case BandKind::PageHeader: return 0;
    case BandKind::ReportTitle: return 1;
    case BandKind::ColumnHeader: return 2;
    case BandKind::MasterData: return 3;
    case BandKind::Summary: return 4;
    case BandKind::PageFooter: return 5;
    }
    return 3;
}

QString prefixOf(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text: return QStringLiteral("Memo");
    case ObjectKind::Picture: return QStringLiteral("Picture");
    case ObjectKind::Line: return QStringLiteral("Line");
    case ObjectKind::Rectangle: return QStringLiteral("Shape");
    }
    return QStringLiteral("Object");
}

QString bandPrefix(BandKind k)
{
    switch (k) {
    case BandKind::ReportTitle: return QStringLiteral("ReportTitle");
    case BandKind::PageHeader: return QStringLiteral("PageHeader");
    case BandKind::ColumnHeader: return QStringLiteral("Header");
    case BandKind::MasterData: return QStringLiteral("MasterData");
    case BandKind::PageFooter: return QStringLiteral("PageFooter");
    case BandKind::Summary: return QStringLiteral("ReportSummary");
    }
    return QStringLiteral("Band");
}

}  // namespace

ReportDocument::ReportDocument(const Report& report, QObject* parent) : QObject(parent), m_report(report)
{
    const auto bands = bandsInOrder();
    if (!bands.isEmpty())
        m_currentBand = bands.first()->name;
}

// Undo, redo and new edits all end here. The current band stays if it still exists; otherwise the
// first in printing order takes over, as when that band is deleted or its insertion undone. Both
// signals are emitted even if the selection is the same.
void ReportDocument::restore(const Report& report, const QStringList& selection)
{
    m_report = report;
    m_selection = selection;
    if (!m_report.band(m_currentBand)) {
        const auto bands = bandsInOrder();
        m_currentBand = bands.isEmpty() ? QString() : bands.first()->name;
    }
    emit changed();
    emit selectionChanged();
}

// An edit that leaves the report equal makes no undo step; a differing selection is then applied
// directly and cannot be undone. Otherwise m_report still holds the old state here and is stored
// as the state to go back to.
void ReportDocument::commit(const QString& text, const Report& after, const QStringList& selectionAfter, int mergeId)
{
    if (after == m_report) {
        if (selectionAfter != m_selection)
            select(selectionAfter);
        return;
    }
    m_undo.push(new SnapshotCommand(this, text, m_report, after, m_selection, selectionAfter, mergeId));
}

// Unknown names and repeats are dropped, keeping the order. The band of the first valid object
// becomes current before the signal, so listeners find both updated; an empty selection leaves the
// current band alone.
void ReportDocument::select(const QStringList& names)
{
    QStringList valid;
    for (const QString& n : names)
        if (m_report.object(n) && !valid.contains(n))
            valid << n;
    if (!valid.isEmpty()) {
        Band* on = nullptr;
        const_cast<Report&>(m_report).object(valid.first(), &on);
        if (on)
            m_currentBand = on->name;
    }
    if (valid == m_selection)
        return;
    m_selection = valid;
    emit selectionChanged();
}

void ReportDocument::setCurrentBand(const QString& band)
{
    if (m_report.band(band))
        m_currentBand = band;
}

// The pointers lead into m_report and last only until the next restore. The stable sort keeps
// several master data bands in their stored order.
QList<const Band*> ReportDocument::bandsInOrder() const
{
    QList<const Band*> out;
    for (const Band& b : m_report.bands)
        out << &b;
    std::stable_sort(out.begin(), out.end(),
                     [](const Band* a, const Band* b) { return bandOrder(a->kind) < bandOrder(b->kind); });
    return out;
}

// Gives the y of the band's own area, below its caption. With caption height c and a first band
// 94.49 high, the first starts at c and the second at 2c + 94.49. -1 means no such band.
double ReportDocument::bandTop(const QString& band) const
{
    double y = 0;
    for (const Band* b : bandsInOrder()) {
        y += kCaptionHeight;
        if (b->name == band)
            return y;
        y += b->height;
    }
    return -1;
}

// The caption counts as part of its band. A shared edge belongs to the lower band; a negative y or
// one past the last band gives null.
const Band* ReportDocument::bandAt(double y) const
{
    double top = 0;
    for (const Band* b : bandsInOrder()) {
        const double bottom = top + kCaptionHeight + b->height;
        if (y >= top && y < bottom)
            return b;
        top = bottom;
    }
    return nullptr;
}

// Returns the new object's name, or an empty string if the band does not exist. A negative left or
// top becomes 0, and a height under 1 becomes 1 except for a line, which may be flat.
QString ReportDocument::insertObject(const QString& band, ObjectKind kind, const QRectF& rect, const QString& text)
{
    Report after = m_report;
    Band* b = after.band(band);
    if (!b)
        return {};
    ReportObject o;
    o.kind = kind;
    o.name = after.uniqueName(prefixOf(kind));
    o.left = std::max(0.0, rect.left());
    o.top = std::max(0.0, rect.top());
    o.width = std::max(0.0, rect.width());
    o.height = kind == ObjectKind::Line ? rect.height() : std::max(1.0, rect.height());
    o.text = text;
    if (kind == ObjectKind::Rectangle)
        o.fill = Qt::transparent;
    b->objects.append(o);
    // Set before commit, which emits the signals, so that listeners already see the right band.
    m_currentBand = band;
    commit(tr("Insertar %1").arg(o.name), after, {o.name});
    return o.name;
}

void ReportDocument::deleteSelected()
{
    if (m_selection.isEmpty())
        return;
    Report after = m_report;
    for (Band& b : after.bands)
        b.objects.erase(std::remove_if(b.objects.begin(), b.objects.end(),
                                       [&](const ReportObject& o) { return m_selection.contains(o.name); }),
                        b.objects.end());
    commit(tr("Eliminar"), after, {});
}

// Each object stops at 0 on its own: a left of 3 moved by -10 becomes 0. Repeated moves of the
// same selection can merge through kMoveId.
void ReportDocument::moveSelected(double dx, double dy)
{
    Report after = m_report;
    for (const QString& n : m_selection)
        if (ReportObject* o = after.object(n)) {
            o->left = std::max(0.0, o->left + dx);
            o->top = std::max(0.0, o->top + dy);
        }
    commit(tr("Mover"), after, m_selection, kMoveId);
}

// Sizes stop at 1, so a width of 3 changed by -10 becomes 1; only a line may reach height 0.
void ReportDocument::resizeSelected(double dw, double dh)
{
    Report after = m_report;
    for (const QString& n : m_selection)
        if (ReportObject* o = after.object(n)) {
            o->width = std::max(1.0, o->width + dw);
            o->height = std::max(o->kind == ObjectKind::Line ? 0.0 : 1.0, o->height + dh);
        }
    commit(tr("Cambiar tamaño"), after, m_selection, kResizeId);
}

void ReportDocument::setGeometry(const QString& name, const QRectF& rect)
{
    Report after = m_report;
    ReportObject* o = after.object(name);
    if (!o)
        return;
    o->left = std::max(0.0, rect.left());
    o->top = std::max(0.0, rect.top());
    o->width = std::max(1.0, rect.width());
    o->height = std::max(o->kind == ObjectKind::Line ? 0.0 : 1.0, rect.height());
    commit(tr("Mover"), after, m_selection.contains(name) ? m_selection : QStringList{name});
}

QVariant ReportDocument::property(const ReportObject& o, const QString& p)
{
    if (p == u"text") return o.text;
    if (p == u"name") return o.name;
    if (p == u"font.family") return o.font.family;
    if (p == u"font.size") return o.font.pointSize;
    if (p == u"font.bold") return o.font.bold;
    if (p == u"font.italic") return o.font.italic;
    if (p == u"font.underline") return o.font.underline;
    if (p == u"hAlign") return int(o.hAlign);
    if (p == u"vAlign") return int(o.vAlign);
    if (p == u"wordWrap") return o.wordWrap;
    if (p == u"stretch") return o.stretch;
    if (p == u"frame.left") return o.frame.left;
    if (p == u"frame.top") return o.frame.top;
    if (p == u"frame.right") return o.frame.right;
    if (p == u"frame.bottom") return o.frame.bottom;
    if (p == u"frame.width") return o.frame.width;
    if (p == u"color") return o.color;
    if (p == u"fill") return o.fill;
    if (p == u"dataSet") return o.dataSet;
    if (p == u"dataField") return o.dataField;
    if (p == u"left") return o.left;
    if (p == u"top") return o.top;
    if (p == u"width") return o.width;
    if (p == u"height") return o.height;
    return {};
}

namespace {

// Writes one property, forcing numbers into range: font size 0 becomes 1, hAlign 7 becomes 3.
// Returns false for an unknown property; that includes "name", which setProperty handles itself
// because it must check for repeats.
bool assign(ReportObject& o, const QString& p, const QVariant& v)
{
    if (p == u"text") o.text = v.toString();
    else if (p == u"font.family") o.font.family = v.toString();
    else if (p == u"font.size") o.font.pointSize = std::clamp(v.toDouble(), 1.0, 999.0);
    else if (p == u"font.bold") o.font.bold = v.toBool();
    else if (p == u"font.italic") o.font.italic = v.toBool();
    else if (p == u"font.underline") o.font.underline = v.toBool();
    else if (p == u"hAlign") o.hAlign = HAlign(std::clamp(v.toInt(), 0, 3));
    else if (p == u"vAlign") o.vAlign = VAlign(std::clamp(v.toInt(), 0, 2));
    else if (p == u"wordWrap") o.wordWrap = v.toBool();
    else if (p == u"stretch") o.stretch = v.toBool();
    else if (p == u"frame.left") o.frame.left = v.toBool();
    else if (p == u"frame.top") o.frame.top = v.toBool();
    else if (p == u"frame.right") o.frame.right = v.toBool();
    else if (p == u"frame.bottom") o.frame.bottom = v.toBool();
    else if (p == u"frame.width") o.frame.width = std::max(0.0, v.toDouble());
    else if (p == u"color") o.color = v.value<QColor>();
    else if (p == u"fill") o.fill = v.value<QColor>();
    else if (p == u"dataSet") o.dataSet = v.toString();
    else if (p == u"dataField") o.dataField = v.toString();
    else if (p == u"image") o.image = v.toByteArray();
    else if (p == u"left") o.left = std::max(0.0, v.toDouble());
    else if (p == u"top") o.top = std::max(0.0, v.toDouble());
    else if (p == u"width") o.width = std::max(1.0, v.toDouble());
    else if (p == u"height") o.height = std::max(0.0, v.toDouble());
    else return false;
    return true;
}

}  // namespace

// Returns false if nothing is selected or the change is refused; the report is then untouched, as
// only the copy was altered. An unchanged value returns true without an undo step.
bool ReportDocument::setProperty(const QString& property, const QVariant& value)
{
    if (m_selection.isEmpty())
        return false;
    Report after = m_report;
    QStringList selectionAfter = m_selection;
    if (property == u"name") {
        const QString name = value.toString().trimmed();
        if (m_selection.size() != 1 || name.isEmpty())
            return false;
        // Names are compared without case, but an object may change the case of its own: Memo1 to
        // memo1 passes, while a name taken by another object is refused.
        if (name.compare(m_selection.first(), Qt::CaseInsensitive) != 0 &&
            after.names().contains(name, Qt::CaseInsensitive))
            return false;
        after.object(m_selection.first())->name = name;
        // The selection holds names, so it must follow the rename.
        selectionAfter = {name};
    } else {
        // The lookup is not checked: it relies on the selection naming only objects that exist.
        for (const QString& n : m_selection)
            if (!assign(*after.object(n), property, value))
                return false;
    }
    commit(tr("Cambiar %1").arg(property), after, selectionAfter);
    return true;
}

void ReportDocument::setBandHeight(const QString& band, double height)
{
    Report after = m_report;
    if (Band* b = after.band(band)) {
        b->height = std::max(0.0, height);
        commit(tr("Alto de %1").arg(band), after, m_selection);
    }
}

void ReportDocument::setBandProperty(const QString& band, const QString& property, const QVariant& value)
{
    Report after = m_report;
    Band* b = after.band(band);
    if (!b)
        return;
    if (property == u"stretch")
        b->stretch = value.toBool();
    else if (property == u"dataSet")
        b->dataSet = value.toString();
    else if (property == u"reprintOnNewPage")
        b->reprintOnNewPage = value.toBool();
    else if (property == u"startNewPage")
        b->startNewPage = value.toBool();
    else if (property == u"height")
        b->height = std::max(0.0, value.toDouble());
    else
        return;
    commit(tr("Cambiar %1").arg(property), after, m_selection);
}

// Returns an empty string when a kind other than master data is already present. The band is
// appended, and bandsInOrder decides where it appears.
QString ReportDocument::insertBand(BandKind kind)
{
    Report after = m_report;
    // One page header, column header, footer, title and summary per report.
    if (kind != BandKind::MasterData && after.firstBand(kind))
        return {};
    Band b(kind, after.uniqueName(bandPrefix(kind)), kind == BandKind::PageHeader ? 94.49 : 15.12);
    if (kind == BandKind::MasterData && !after.dataSets.isEmpty())
        b.dataSet = after.dataSets.first().name;
    after.bands.append(b);
    commit(tr("Insertar %1").arg(b.name), after, {});
    m_currentBand = b.name;
    return b.name;
}

// The selection is cleared, as it may name objects of the deleted band. If that band was current,
// restore picks another.
void ReportDocument::deleteBand(const QString& band)
{
    Report after = m_report;
    for (qsizetype i = 0; i < after.bands.size(); ++i)
        if (after.bands.at(i).name == band) {
            after.bands.removeAt(i);
            commit(tr("Eliminar %1").arg(band), after, {});
            return;
        }
}

void ReportDocument::setPage(const PageSetup& page)
{
    Report after = m_report;
    after.page = page;
    commit(tr("Página"), after, m_selection);
}

// Confirming the same datasets adds no undo step, as commit compares the reports. Bands are not
// touched and go on naming the dataset they had.
void ReportDocument::setDataSets(const QList<DataSetDef>& dataSets)
{
    Report after = m_report;
    after.dataSets = dataSets;
    commit(tr("Datos"), after, m_selection);
}

}  // namespace reports

#pragma once
// The report the designer edits, with its selection and the undo stack every change goes
// through. Widgets call these operations; tests call them the same way. Each operation is
// one undo step (arrow-key moves of the same selection merge into one); an operation that
// would change nothing adds no step.
#include "reports/ReportModel.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QUndoStack>
#include <QVariant>

namespace reports {

class ReportDocument : public QObject {
    Q_OBJECT
public:
    explicit ReportDocument(const Report& report, QObject* parent = nullptr);

    const Report& report() const { return m_report; }
    QUndoStack* undoStack() { return &m_undo; }
    bool modified() const { return !m_undo.isClean(); }
    void setUnmodified() { m_undo.setClean(); }

    // Selected object names; the current band is where inserts go.
    const QStringList& selection() const { return m_selection; }
    void select(const QStringList& names);
    void clearSelection() { select({}); }
    QString currentBand() const { return m_currentBand; }
    void setCurrentBand(const QString& band);
    // The band at a height of the design (bands are drawn one under the other in their
    // printing order), and where each band starts.
    QList<const Band*> bandsInOrder() const;
    double bandTop(const QString& band) const;
    const Band* bandAt(double y) const;
    // Height of the caption strip drawn above each band.
    static constexpr double kCaptionHeight = 16;

    // Objects. insertObject gives the new object a unique name ("Memo1", "Picture1",
    // "Line1", "Shape1") and selects it.
    QString insertObject(const QString& band, ObjectKind kind, const QRectF& rect, const QString& text = {});
    void deleteSelected();
    void moveSelected(double dx, double dy);  // kept inside the band's left and top edge
    void resizeSelected(double dw, double dh);
    void setGeometry(const QString& name, const QRectF& rect);
    // A property of every selected object: "text", "font.family", "font.size",
    // "font.bold", "font.italic", "font.underline", "hAlign", "vAlign", "wordWrap",
    // "stretch", "frame.left", "frame.top", "frame.right", "frame.bottom", "frame.width",
    // "color", "fill", "dataSet", "dataField", "name", "left", "top", "width", "height".
    // A name that is blank or already used is refused (returns false).
    bool setProperty(const QString& property, const QVariant& value);
    static QVariant property(const ReportObject& object, const QString& property);

    // Bands.
    void setBandHeight(const QString& band, double height);
    void setBandProperty(const QString& band, const QString& property, const QVariant& value);  // stretch, dataSet, reprintOnNewPage, startNewPage
    QString insertBand(BandKind kind);
    void deleteBand(const QString& band);

    // Datasets and variables the report names.
    void setPage(const PageSetup& page);
    void setDataSets(const QList<DataSetDef>& dataSets);

signals:
    void changed();
    void selectionChanged();

private:
    friend class SnapshotCommand;
    // Records the change of `after` over the current report as one undo step.
    void commit(const QString& text, const Report& after, const QStringList& selectionAfter, int mergeId = -1);
    void restore(const Report& report, const QStringList& selection);

    Report m_report;
    QStringList m_selection;
    QString m_currentBand;
    QUndoStack m_undo;
};

}  // namespace reports

#pragma once
// The report designer: the bands to scale with their objects, a tool bar (insert text,
// picture, line, rectangle, band; delete; undo, redo; zoom; preview), the property panel,
// and the data tree and function list. It edits a copy of the component's report;
// "Aceptar" gives the copy back to the component, "Cancelar" (or closing, answering no to
// keeping the changes) leaves it as it was.
//
//     if (reports::TFrmReportDesigner::design(*rpt, this))
//         plan = rpt->saveToBytes();
#include <QDialog>

class QAction;
class QScrollArea;
class QTabWidget;
class QToolBar;

namespace reports {

class DataTree;
class DesignerCanvas;
class FunctionList;
class PropertyPanel;
class ReportDocument;
class TReportComponent;

class TFrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReportDesigner(TReportComponent* report, QWidget* parent = nullptr);
    ~TFrmReportDesigner() override;

    // Shows the designer modally; true when the component's report was changed.
    static bool design(TReportComponent& report, QWidget* parent = nullptr);

    ReportDocument* document() const { return m_doc; }
    DesignerCanvas* canvas() const { return m_canvas; }
    PropertyPanel* properties() const { return m_properties; }
    DataTree* dataTree() const { return m_dataTree; }
    FunctionList* functions() const { return m_functions; }
    QAction* action(const QString& name) const;

    // Gives the working copy back to the component (what "Aceptar" does).
    void apply();
    void preview();
    // Closing: with changes, asks whether to keep them (yes: apply, no: drop, cancel: stay).
    void reject() override;

private:
    QAction* addAction(QToolBar* bar, const QString& name, const QString& text, const QString& tip,
                       const QKeySequence& key = {});
    void insert(int kind);

    TReportComponent* m_report;
    ReportDocument* m_doc;
    DesignerCanvas* m_canvas;
    PropertyPanel* m_properties;
    DataTree* m_dataTree;
    FunctionList* m_functions;
    QScrollArea* m_scroll;
};

}  // namespace reports

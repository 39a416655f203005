#pragma once
// The quick filter by audit date: the button "Seleccionar X Fecha Auditoria" in the quick
// filters' panel opens a small panel over the grid with two date edits (today in both) and
// a run button; running it rewrites the main dataset's statement for the rows stamped
// (ACT_HORA) on those whole days, keeping the program's own parameters by name. The edits
// take digits, the date separator and editing keys only, and refuse to be left with a
// text that is not a date.
#include "features/IMasterFormFeature.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class TSpeedButton;
class TfrmFormaMaestro;

class MasterAuditDateFilter final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    explicit MasterAuditDateFilter(TfrmFormaMaestro& form);
    ~MasterAuditDateFilter() override;

    void contribute(MasterFormHost& host) override;
    void startUp(MasterFormStage stage) override;

    QWidget* panel() const { return m_panel; }
    QLineEdit* startEdit() const { return m_start; }
    QLineEdit* endEdit() const { return m_end; }
    TSpeedButton* runButton() const { return m_run; }

    // Creates the panel's edits and button (once).
    void build();
    // Shows the panel with today in both edits.
    void open();
    void run();
    // The exit check of a date edit.
    void checkEdit(QLineEdit* edit);
    static bool acceptsDateKey(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();

    TfrmFormaMaestro& m_form;
    QWidget* m_panel = nullptr;
    // The panel's place while closed (it opens over the grid).
    QPointer<QWidget> m_home;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    TSpeedButton* m_run = nullptr;
};

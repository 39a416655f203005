#pragma once
// The company flags of a program ("Vexflags asociados al proceso"): a read-only grid of the
// program's flag variables with their values for the company being worked on, its country's
// and those of every company. Opened from the master form's "Vex&Flags" item
// (CompanyFlagsFeature); the rows load when the dialog is shown.
//
//     TDlgVexflags dlg(form, sessionContext().gLsVexflags, form->DCOMCnction());
//     ModalRunner::run(&dlg);
#include <QDialog>
#include <QStringList>

class SClientDataSet;
class TCustomRemoteServer;
class TDBGrid;
class TDataSource;

class TDlgVexflags : public QDialog {
    Q_OBJECT
public:
    TDlgVexflags(QWidget* owner, const QStringList& codes, TCustomRemoteServer* connection);

    // The flag statement for the codes (each a quoted literal with its quotes doubled).
    static QString flagStatement(const QStringList& codes);
    // Reads the company's country and opens the flags (done when the dialog is shown).
    void load();

    TDBGrid* DbgGnVexif() const { return m_grid; }
    SClientDataSet* QryGnVexif() const { return m_qry; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList m_codes;
    TCustomRemoteServer* m_connection = nullptr;
    SClientDataSet* m_qry = nullptr;
    SClientDataSet* m_tmp = nullptr;
    TDataSource* m_source = nullptr;
    TDBGrid* m_grid = nullptr;
    bool m_loaded = false;
};

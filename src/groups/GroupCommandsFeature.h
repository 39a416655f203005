#pragma once
// The group delete and group update of a master form ("&Edición" > "Borrado en Grupo" and
// "Actualizacion en Grupo"), each in two variants over the rows the main query selects:
//  - "Log Registro" (LogRegistro1 delete, LogRegistro2 update) works row by row through the
//    main dataset, so each row passes the form's guards and the change log; the progress
//    window shows the rows and can stop the loop between two of them;
//  - "Log General" (LogGeneral1 delete, LogGeneral2 update) sends one statement to the
//    server's EjecutarSQL, which runs it in one transaction, and then writes one summary
//    line into GN_LOGBO.
// Which variants a user sees follows P6..P9 (the form's permission table); the commands
// check the edit and delete letters again with the suite's messages, and the server checks
// the group letters of the statement's table. A statement without WHERE is refused.
//
//     form->addFeature(std::make_unique<GroupCommandsFeature>());   // TfrmFormaMaestro
#include "features/IMasterFormFeature.h"
#include "dialogs/TFrmInfoP50.h"
#include "groups/GroupStatements.h"

#include <QObject>
#include <QPointer>

#include <functional>

class MasterFormHost;
class QAction;
class TCustomRemoteServer;
class TDataSet;

class GroupCommandsFeature final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    void contribute(MasterFormHost& host) override;
    void startUp(MasterFormStage stage) override;

    void LogRegistro1Click(); // delete, row by row
    void LogGeneral1Click();  // delete, one statement
    void LogRegistro2Click(); // update, row by row
    void LogGeneral2Click();  // update, one statement

    // The progress window of the last row-by-row run (nullptr once closed), and whether such
    // windows are shown (tests drive them unseen).
    TFrmInfoP50* lastProgress() const { return m_lastProgress; }
    void setShowProgress(bool on) { m_showProgress = on; }

    // The descriptor list of the main dataset (built at start-up, again when it was empty).
    QList<TArregloCampos>& Lista() { return m_lista; }

private:
    TDataSet* mainDataSet() const;
    TCustomRemoteServer* serverOf(TDataSet* dataSet) const;
    QString title() const;
    bool upperCase() const;
    void ensureLista();
    // Writes the summary line of a general operation; errors are ignored.
    void writeAuditLine(const QString& type, const QString& statement, const QVariant& when);
    QVariant serverDateTime(TCustomRemoteServer* server) const;
    // Sends one statement to EjecutarSQL; the server's error text on failure (result 1).
    int ejecutarSql(TCustomRemoteServer* server, const QVariantList& input, QString& error) const;
    // After a post or delete of a client dataset that does not apply by itself.
    static void applyPending(TDataSet* dataSet);

    TFrmInfoP50* progressWindow(int rows);
    static void runRows(TFrmInfoP50* info, TDataSet* dataSet, const std::function<void()>& loop);

    MasterFormHost* m_host = nullptr;
    QPointer<TFrmInfoP50> m_lastProgress;
    bool m_showProgress = true;
    QList<TArregloCampos> m_lista;
};

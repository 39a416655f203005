#pragma once
// The report datasets that run their SQL on the application server, and the registry
// component that gives them a default connection.
//
// TVxFrxDBComponents: a report form or data module creates one and gives it the
// connection its SQL datasets use by default. Registry components form a chain: the most
// recently created one is current; when it is destroyed the one created before it is
// current again, with its own default.
//
// TVxFrxDataSet: an SQL text and a client dataset on the scratch provider "DtsPTemporal".
// Its connection is the one assigned to DataBase, else the current registry component's
// default; it is resolved again before every run and when the connection it used is
// destroyed. Before opening, the SQL goes into the client dataset and its parameters are
// parsed; each one that has a report parameter of the same name takes that parameter's
// type and, when its expression is not blank and the report is not being designed, the
// value of the expression evaluated by the report's script (given as text, dates and times
// as they are).
//
//     TVxFrxDBComponents registry(form);
//     registry.setDefaultDatabase(connection);
//     TVxFrxDataSet courses(form);
//     courses.setSQL("SELECT NOM_CURS FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR");
//     courses.setScript(&script);                 // report parameter COD_EMPR, "gSmCodEmpr"
//     script.bind("QryCursos", &courses);         // opened when the report runs
#include "platform/core/TComponent.h"
#include "platform/core/TComponentRef.h"
#include "reports/ReportDataSource.h"

#include <memory>

class SClientDataSet;
class TCustomRemoteServer;

namespace reports {

class ReportScript;

class TVxFrxDBComponents : public TComponent {
    Q_OBJECT
public:
    explicit TVxFrxDBComponents(QObject* owner = nullptr);
    ~TVxFrxDBComponents() override;

    static QString description() { return QStringLiteral("Vexmoor FrxDBComponents"); }

    TCustomRemoteServer* defaultDatabase() const { return m_defaultDatabase.get(); }
    void setDefaultDatabase(TCustomRemoteServer* connection);

    // The most recently created registry component still alive, or nullptr.
    static TVxFrxDBComponents* current();
    // The current registry component's default connection, or nullptr.
    static TCustomRemoteServer* currentDefault();
    TVxFrxDBComponents* previous() const { return m_previous; }

private:
    TComponentRef<TCustomRemoteServer> m_defaultDatabase;
    TVxFrxDBComponents* m_previous = nullptr;
};

class TVxFrxDataSet : public TComponent, public ReportDataSource {
    Q_OBJECT
public:
    explicit TVxFrxDataSet(QObject* owner = nullptr);
    ~TVxFrxDataSet() override;

    static QString description() { return QStringLiteral("Vexmoor FrxDataset"); }
    static QString providerName() { return QStringLiteral("DtsPTemporal"); }

    QString sql() const { return m_sql; }
    void setSQL(const QString& sql);

    TCustomRemoteServer* dataBase() const { return m_dataBase.get(); }
    void setDataBase(TCustomRemoteServer* connection);
    // The connection the dataset runs on: DataBase, else the registry's default.
    TCustomRemoteServer* connection() const { return m_connection.get(); }
    void resolveConnection();
    // A dataset made in the designer: takes the first application-server connection among
    // the objects of root (the report's owner and what it owns), unless it has DataBase.
    void takeConnectionFrom(const QObject* root);

    // The script whose report parameters and expressions give the SQL parameters.
    void setScript(ReportScript* script) { m_script = script; }
    // While the report is loading or being designed, parameter expressions are not run.
    void setDesigning(bool designing) { m_designing = designing; }

    // Copies the SQL into the client dataset and gives its parameters their values.
    void prepareParams();
    SClientDataSet* clientDataSet() const { return m_query; }

    // ReportDataSource: open() resolves the connection, prepares the parameters and runs
    // the SQL (again on every run). Throws EDatabaseError without a connection.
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

private:
    QString m_sql;
    SClientDataSet* m_query = nullptr;
    std::unique_ptr<TDataSetSource> m_rows;
    TComponentRef<TCustomRemoteServer> m_dataBase;
    TComponentRef<TCustomRemoteServer> m_connection;
    ReportScript* m_script = nullptr;
    bool m_designing = false;
};

}  // namespace reports

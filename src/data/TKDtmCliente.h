#pragma once
// The base of every program's data module: ties the module's client datasets to the
// program's application-server connection, remembers the user and the engine, stamps the
// audit columns and offers the operations every program needs.
//
//     auto* dm = new TDtmBiZelcu(app);                      // derived from TKDtmCliente
//     dm->inicializar(dm->qryBiZelcu, s.gStCodiUsua, s.gStDriverDB);
//     dm->consultar(dm->qryBiZelcu, {qint16(1), 1001.0});   // positional parameters
//     int next = dm->generarRMT(u"BI_ZELCU"_s, u"RMT_ZELC"_s);
//
// Errors raised here: "Debe asignar el dataset principal del programa", "El servidor
// remoto no está asignado o no es del tipo SDCOMConnection" (both, and any other failure
// of inicializar, wrapped as "Error inicializando el DataModule principal. Error : " +
// message), "Error al generar el RMT. Los parámetros de filtro no coinciden.", and the
// server's text of a failed EjecutarSQL (EDatabaseError).
#include "platform/core/TComponent.h"
#include "platform/remote/IAppServer.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class SClientDataSet;
class SDCOMConnection;
class TClientDataSet;
class TDataSet;
class TField;

class TKDtmCliente : public TComponent {
    Q_OBJECT
public:
    explicit TKDtmCliente(QObject* owner = nullptr);
    ~TKDtmCliente() override;

    // Scratch dataset for ad-hoc SQL: provider "DtsPTemporal", SAuditFields on, company 0.
    SClientDataSet* qryTemporal() const { return m_qryTemporal; }

    // Called at the end of inicializar.
    std::function<void(QObject* sender)> OnInicializa;

    QString gStCodiUsua; // the user code given to inicializar
    QString gStDriver;   // "MSSQL", "ORA", "PG" or empty

    SDCOMConnection* dcomConnection() const { return m_connection; }
    SClientDataSet* mainDataSet() const { return m_mainDataSet; }

    // Binds the data module to the program: the main dataset and its connection, which
    // every SClientDataSet of the module takes as remote server. Returns true.
    bool inicializar(SClientDataSet* pMainDataSet, const QString& pCodiUsua, const QString& pDriverDB);

    // In edit or insert state: COD_EMPR (insert only, when the dataset has it) takes the
    // current company, ACT_USUA the user, ACT_HORA the server's date-time and ACT_ESTA
    // "M" (edit) or "A" (insert). Any other state changes nothing.
    void asignarAuditoria(TDataSet* dataSet);

    // Closes the dataset, sets its command text (lines joined with line breaks) and opens
    // it with the values.
    void consultar(TClientDataSet* dataSet, const QStringList& sql, const QVariantList& values);
    void consultar(TClientDataSet* dataSet, const QString& sql, const QVariantList& values);
    // Closes the dataset and opens it with value i in parameter i: empty and null values
    // leave their parameter as it is; integer kinds go as integer, float kinds as float,
    // dates as date-time, texts through validarVariantStr, anything else as it is. Goes to
    // the first row. A value beyond the parameters raises EListError.
    void consultar(TClientDataSet* dataSet, const QVariantList& values);
    // Reopens only when forced, when the dataset is closed, when no values are given or
    // when a value is empty, null or differs from its parameter; then goes to the first row.
    void reConsultar(TClientDataSet* dataSet, const QVariantList& values, bool force);

    // Runs one statement on the server with the values as positional parameters.
    void ejecutarSQL(const QStringList& sql, const QVariantList& values);
    void ejecutarSQL(const QString& sql, const QVariantList& values);

    // The next running number of a column, from the server.
    int generarRMT(qint16 codEmpr, const QString& tableName, const QString& rmtField);
    // The same for the current company.
    int generarRMT(const QString& tableName, const QString& rmtField);
    // MAX + 1 of the column over the rows whose filter fields equal the values (both
    // empty: the server's number for the current company).
    int generarRMT(const QString& tableName, const QString& rmtField, const QVariantList& filterValues,
                   const QStringList& filterFields);

    // A positive date (a null QDateTime otherwise, the suite's 0).
    static QDateTime validarVariantDate(const QVariant& value);
    // A 16-bit, 32-bit or 8-bit unsigned integer greater than 0; 0 otherwise.
    static int validarVariantInt(const QVariant& value);
    // A single or double (currency travels as double) greater than 0; 0 otherwise.
    static double validarVariantNum(const QVariant& value);
    // Empty unless the variant holds a text that is not blank: the text as it is (a
    // character gives that character); with upCase trimmed and upper-cased.
    static QString validarVariantStr(const QVariant& value, bool upCase);

    // Searches from the first row for the row whose key fields ("A;B") equal the values
    // (one value, or one per field in a variant array); without a match the remembered
    // row becomes current again. False for an empty key text, a field the dataset lacks,
    // no match or any error.
    bool whileLocate(TDataSet* dataSet, const QString& keyFields, const QVariant& keyValues);

    // The main table, exactly the in-update, in-where and in-key provider flags for every
    // key field, and required for every field of the second list.
    void setDataSetOptions(SClientDataSet* dataSet, const QString& mainTable, const QList<TField*>& keyFields,
                           const QList<TField*>& requiredFields);

private:
    AppServerPtr server(TDataSet* forDataSet = nullptr) const;

    SClientDataSet* m_qryTemporal = nullptr;
    QPointer<SDCOMConnection> m_connection;
    QPointer<SClientDataSet> m_mainDataSet;
};

#pragma once
// The general services data module of the module, created once when the module loads. It
// holds the working company number that the data modules read, and the suite's shared
// services:
//  - the process log: errors of a process in GN_DLOGE through a direct connection, one row
//    per (company, session, user, program, thread) whose text grows with each error, written
//    at once or collected in a cache and written in batches of 50; a client-side error list;
//    the clean-up of a session's log through the application server;
//  - the flag log: lines of a text file and rows of GN_DLOGF numbered by the GN_CORMT rule;
//  - running numbers per company and table (GN_CORMT), handed out in one transaction of the
//    direct connection with the counter row locked, so two clients never get the same
//    number and a failed call leaves the counter as it was;
//  - the server date in the configured format, month names, date formatting, the WHERE part
//    of a statement, re-ordering a direct query, stopwatches, elapsed-time text and free
//    file names;
//  - the lists of countries (gn_paise) and of departments, municipalities and localities
//    (gn_divip), read through the application server on the module's connection, with the
//    name of a place at each level;
//  - the error report of a session: its rows read through QryGnDloge (provider
//    "DtsPGnDloge") or the in-memory list, shown by the presenter a higher layer registers
//    (the report engine's preview), and always given back as a printable table.
//
//     auto* gn = new TDtmGnLibre(app);                       // TDtmGnLibre::instance() == gn
//     gn->InicLog(u"KBiZelcu"_s, 1, 0, {}, today, u"TARVEL"_s, db, 77);
//     gn->GrabarLog(100, u"No se encontró el empleado"_s);
//     int next = gn->GenerarRMT({1, u"GN_DLOGF"_s, u"RMT_FLAG"_s});
#include "platform/core/TComponent.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class SClientDataSet;
class SDatabase;
class SDCOMConnection;
class TCustomRemoteServer;
class TDataSet;

// A place of the political division: a country (the other codes 0), a department (COD_MPIO
// and COD_LOCA 0), a municipality (COD_LOCA 0) or a locality (all four codes set).
struct GnDivision {
    qint16 pais = 0;
    qint16 dpto = 0;
    qint16 mpio = 0;
    qint16 loca = 0;
    QString nombre;
    bool operator==(const GnDivision&) const = default;
};

// One error of the error report. An entry logged with a code ("<b>" code ":</b>  " message)
// gives the code apart; a message logged alone has none.
struct GnErrorEntry {
    qint32 thread = 0;
    QString user;
    QString program;
    QString code;
    QString message;
    bool operator==(const GnErrorEntry&) const = default;
};

// What the error report shows: the company (its dataset is the report's company pipe; null
// when the caller gave none), the session and its errors in order.
struct GnErrorReport {
    qint16 company = 0;
    qint32 session = 0;
    bool client = false;
    TDataSet* companyDataSet = nullptr;
    QList<GnErrorEntry> entries;
};

class TDtmGnLibre : public TComponent {
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject* owner = nullptr);
    ~TDtmGnLibre() override;

    // The working company number (set by the program form on every company change).
    qint16 gSmCodigoEmpresa = 0;

    // The session's current company number.
    static qint16 gSmEmpresaActual();
    static void setGSmEmpresaActual(qint16 company);

    // The module's general services data module: the last one created that still lives;
    // nullptr when there is none.
    static TDtmGnLibre* instance();

    // --- Process and error log -------------------------------------------------------------
    QString gStCodUsua;
    QString gStCodProg;
    QDateTime gDtFecProc;
    qint32 gInRmtLogP = 0;
    qint32 gInRmtThrd = 0;
    bool gBoCacheLogErrores = false;
    bool gBoIndErro = false;
    bool gBoBanderasAbierto = false;
    bool gBoArchivoAbierto = false;
    // The running-number request of flag rows: [company, "GN_DLOGF", "RMT_FLAG"].
    QVariantList gDataIB;

    // The direct connection the logs and the running numbers use (DBGnLibre); InicLog and
    // InicBanderas put the caller's connection in its place.
    SDatabase* DBGnLibre() const;
    void setDBGnLibre(SDatabase* connection);
    // The engine of the direct connection as the suite names it ("PG", "MSSQL", "ORA"; SQLite
    // is written like PostgreSQL).
    QString engine() const;

    void InicLog(const QString& program, qint16 company, qint32 thread, const QString& qbeText, const QDateTime& processDate,
                 const QString& user, SDatabase* connection, qint32 session);
    void InicLogCache(const QString& program, qint16 company, qint32 thread, const QString& qbeText, const QDateTime& processDate,
                      const QString& user, SDatabase* connection, qint32 session);
    // "<b>" + code + ":</b>  " + message.
    void GrabarLog(const QVariant& code, const QString& message);
    void GrabarLogQ2(const QString& message);
    // The same into the in-memory error list (CdsRptErrores).
    void GrabarLogCli(const QVariant& code, const QString& message);
    void GrabarLogQ2Cli(const QString& message);
    void AplicarLogCache();
    // Rows waiting in the cache.
    int pendingLogRows() const { return int(m_cache.size()); }
    // The in-memory error list, one text per entry (TXT_ERRO of CdsRptErrores).
    const QStringList& CdsRptErrores() const { return m_clientErrors; }
    // The statements InicLog prepared.
    const QString& updateSql() const { return m_updateSql; }
    const QString& insertSql() const { return m_insertSql; }
    // The end time of the process.
    QDateTime CerrarLog();
    // Deletes the log of a session (GN_DLOGE and GN_LOGPR) through the server's EjecutarSQL.
    void LimpiarLogErrores(TCustomRemoteServer* server, qint16 company, const QString& program, const QString& user, qint32 session);
    // The error report of a session. The company is COD_EMPR of the company dataset's current
    // row (the working company when there is none); with client the entries are the
    // in-memory list, else the session's GN_DLOGE rows read through QryGnDloge on the company
    // dataset's connection (the module's when it has none). The registered presenter shows
    // it; the printable HTML table of the same entries is returned either way.
    QString GenerarRptError(qint32 session, SClientDataSet* company, bool client);
    // The entries GenerarRptError shows, without showing them.
    GnErrorReport errorReport(qint32 session, SClientDataSet* company, bool client);
    static QString errorReportHtml(const GnErrorReport& report);
    // An entry's text split into its code and message.
    static GnErrorEntry errorEntry(const QString& text);
    // The dataset of the session's log rows (provider "DtsPGnDloge").
    SClientDataSet* QryGnDloge() const { return m_qryGnDloge; }

    // Who shows the error report: registered once by a layer that can show reports (the
    // module's start-up). Without one GenerarRptError only returns the table.
    using ErrorReportPresenter = std::function<void(const GnErrorReport&)>;
    static void setErrorReportPresenter(ErrorReportPresenter presenter);
    static bool hasErrorReportPresenter();

    // --- Application-server connection, countries and political divisions ------------------
    // The module's connection (the program form's): the lists and the error report read
    // through it. Setting another one closes the lists.
    TCustomRemoteServer* remoteServer() const;
    void setRemoteServer(TCustomRemoteServer* server);
    // COD_PAIS, NOM_PAIS of GN_PAISE by name, and COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA,
    // NOM_MPIO of GN_DIVIP by codes; both opened by AbrirDivisionPolitica.
    SClientDataSet* gn_paise() const { return m_gnPaise; }
    SClientDataSet* gn_divip() const { return m_gnDivip; }
    // Opens both lists through the server (reads them again when reload is set); the name
    // and list operations below open them on first use. A division row that breaks the level
    // rules (a locality without a municipality, a department 0) belongs to no level.
    void AbrirDivisionPolitica(bool reload = false);
    QString NombrePais(qint16 pais);
    QString NombreDepartamento(qint16 pais, qint16 dpto);
    QString NombreMunicipio(qint16 pais, qint16 dpto, qint16 mpio);
    QString NombreLocalidad(qint16 pais, qint16 dpto, qint16 mpio, qint16 loca);
    // The name of the place the codes name, at the level of the lowest code set (empty when
    // there is no such place).
    QString NombreDivision(qint16 pais, qint16 dpto, qint16 mpio, qint16 loca);
    // The places one level below, by name.
    QList<GnDivision> Paises();
    QList<GnDivision> Departamentos(qint16 pais);
    QList<GnDivision> Municipios(qint16 pais, qint16 dpto);
    QList<GnDivision> Localidades(qint16 pais, qint16 dpto, qint16 mpio);

    // --- Flag log --------------------------------------------------------------------------
    void InicBanderas(const QString& flagFile, SDatabase* connection, const QDateTime& processDate, const QString& user);
    void GenerarBandera(const QString& text);
    void CerrarBanderas();

    // --- Sequences, server values and SQL helpers -------------------------------------------
    // The next running number for [company, table, column] (see the class comment).
    qint32 GenerarRMT(const QVariantList& pDataIn);
    QString FechaServidor(const QDateTime& value) const;
    qint16 VersionMSSQL() const;
    // The statements an engine runs after its direct connection opens.
    static QStringList sessionSettings(const QString& engine);
    static QString NombreMes(qint16 pSmMes, QChar pChTipo, const QString& current = QString());
    static QString FormatearFecha(const QDateTime& value, const QString& pStFormato);
    // A date-time in a format of the suite's kind (d dd ddd dddd m mm mmm mmmm yy yyyy h hh
    // n nn s ss z zzz am/pm, quoted literals; "m" right after an hour is the minute).
    static QString formatSuiteDateTime(const QDateTime& value, const QString& format);
    static QString SentenciaWhere(const QString& commandText);
    // The SQL without its ORDER BY and, when the filter is not blank, with " ORDER BY " + it.
    static QString VerOrden(const QString& sql, const QString& pStFiltro);
    QDateTime Cronometro(quint8 number, QChar action);
    QDateTime IniciarCronometro(quint8 number) { return Cronometro(number, u'I'); }
    // The time since the stopwatch started, as a date-time past the zero day.
    QDateTime GetTiempoCronometro(quint8 number) { return Cronometro(number, u'R'); }
    qint64 elapsedMsecs(quint8 number) const;
    static QString TimeEllapsed(const QDateTime& pDtHorInic, const QDateTime& pDtHorFina);
    static QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist);
    static QString GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt);

    // The message without the drivers' prefixes ("[ODBC]", "dbo.", ...).
    static QString cleanMessage(QString message);

private:
    void ensureDivisions();
    QList<GnDivision> childrenOf(quint64 parent);
    TCustomRemoteServer* serverFor(SClientDataSet* company) const;

    // The row of the log an entry belongs to: taken when the entry is logged, so entries
    // cached before the thread (or the process) changed go to their own row.
    struct LogKey {
        qint16 company = 0;
        qint32 session = 0;
        QString user;
        QString program;
        qint32 thread = 0;
        QDateTime processDate;
        bool operator==(const LogKey&) const = default;
    };
    struct CachedRow {
        LogKey key;
        QString text;
    };
    LogKey currentKey() const;
    void writeLog(const QString& text, int batch);
    // Inserts the row of the process with the text (one entry: cut to the entry length; a
    // batch of cached entries: whole), or appends the text to the row there is.
    void writeRow(const LogKey& key, const QString& text, bool batch);
    void writeCache();
    QSqlDatabase directDatabase() const;

    QPointer<SDatabase> m_db;
    SDatabase* m_ownDb = nullptr;
    QString m_updateSql;
    QString m_insertSql;
    QList<CachedRow> m_cache;
    QStringList m_clientErrors;
    QFile m_flagFile;
    QDateTime m_stopwatches[256];

    QPointer<TCustomRemoteServer> m_remoteServer;
    SClientDataSet* m_qryGnDloge = nullptr;
    SClientDataSet* m_gnPaise = nullptr;
    SClientDataSet* m_gnDivip = nullptr;
    bool m_divisionsRead = false;
    // Every place by its four codes packed in one key, and the places below each parent key.
    QHash<quint64, GnDivision> m_places;
    QHash<quint64, QList<quint64>> m_children;
};

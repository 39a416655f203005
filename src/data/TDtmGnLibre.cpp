/*
 * Gives an application its shared data module: an error log kept in database rows, a flag log kept
 * in a file and a table, a cached tree of countries and their divisions, sequence numbers, and
 * helpers for dates, SQL text and file names. InicLog sets the company, user, program and session
 * fields that the later log, flag and report calls read, and builds the statements that writeRow
 * runs. Log entries go straight to the table or wait in a cache that is written in one
 * transaction. Direct statements use the connection from DBGnLibre, while reports and places are
 * read through a remote server.
 */
#include "data/TDtmGnLibre.h"

#include "data/SClientDataSet.h"
#include "data/SDatabase.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/remote/IAppServer.h"
#include "session/TSessionContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// Holds the module that instance() hands out. The guarded pointer turns null by itself if the
// object is destroyed.
QPointer<TDtmGnLibre>& current()
{
    static QPointer<TDtmGnLibre> instance;
    return instance;
}

// Longest text of one log entry or flag, counted in QChar units; longer text is cut, not refused.
constexpr int kEntryLength = 1024;

// One presenter serves all modules of the process; it is empty until setErrorReportPresenter
// stores one.
TDtmGnLibre::ErrorReportPresenter& presenter()
{
    static TDtmGnLibre::ErrorReportPresenter show;
    return show;
}

// The four codes of a place in one key; the countries hang below kRootKey.
quint64 divisionKey(qint16 pais, qint16 dpto, qint16 mpio, qint16 loca)
{
    // Each code takes 16 bits, so 1, 2, 3, 4 gives 0x0001000200030004. The cast through quint16
    // keeps a negative code from spreading its sign bits over the codes above it.
    return (quint64(quint16(pais)) << 48) | (quint64(quint16(dpto)) << 32) | (quint64(quint16(mpio)) << 16) | quint64(quint16(loca));
}
// All bits set, a key that a place gets only if its four codes are all -1, so it can stand for the
// parent of the countries.
constexpr quint64 kRootKey = ~quint64(0);

// The program when none was named: the session's, else the executable's name, as long as the
// suite's program codes are (text 8).
QString defaultProgram()
{
    const QString session = sessionContext().gStNombProg.trimmed();
    // The directory and the last suffix of the executable are dropped before the cut to 8
    // characters.
    return (session.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() : session).left(8);
}

QString settingsFile()
{
    return SuitePaths::toLocal(QStringLiteral("C:\\Tarvel\\Version\\Textos.ini"));
}

// Prepares, binds by position and runs; EDatabaseError with the driver's text.
QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    // The values must be as many as the markers and in the same order. The query comes back before
    // its first row, so callers have to call next() before reading a value.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw EDatabaseError(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
    return q;
}

// ":NAME" placeholders by "?", in order (the statements here name each value once).
QString positional(const QString& sql)
{
    // Any colon followed by a letter or underscore counts as a placeholder, even inside quoted
    // text, so statements passed here must not hold such literals.
    static const QRegularExpression re(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*"));
    return QString(sql).replace(re, QStringLiteral("?"));
}

// A date-time as the suite's tables keep it: wall-clock text, no time zone.
QVariant wall(const QDateTime& dt)
{
    // An invalid date-time becomes an empty variant, which is bound as NULL.
    return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))) : QVariant();
}

bool plainName(const QString& name)
{
    // A letter or underscore first, then up to 29 more letters, digits or underscores: 30
    // characters at most, with no quotes, dots or spaces.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,29}$"));
    return re.match(name).hasMatch();
}

// Runs work in one transaction of the connection; rolls back on any error.
template <typename F>
auto inTransaction(QSqlDatabase db, bool sqlite, F&& work)
{
    // The work must use this same connection, or its statements fall outside the transaction.
    // BEGIN IMMEDIATE makes SQLite take its write lock at the start rather than at the first
    // write, so a read followed by an update cannot be overtaken by another writer. A failed begin
    // throws before the try block, so no rollback is sent for it.
    QSqlQuery begin(db);
    if (!begin.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        throw EDatabaseError(begin.lastError().text());
    try {
        auto result = work();
        QSqlQuery commit(db);
        // A failed commit throws inside the try block, so it is rolled back like an error of the
        // work itself.
        if (!commit.exec(QStringLiteral("COMMIT")))
            throw EDatabaseError(commit.lastError().text());
        return result;
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        // The rollback's own result is ignored, so the caller sees the error that caused it.
        throw;
    }
}

} // namespace

TDtmGnLibre::TDtmGnLibre(QObject* owner) : TComponent(owner)
{
    setName(QStringLiteral("DtmGnLibre"));
    // The module created last becomes the current one, replacing an earlier one that may still be
    // alive.
    current() = this;
    m_ownDb = new SDatabase(this);
    m_ownDb->setName(QStringLiteral("DBGnLibre"));
    m_db = m_ownDb;

    m_qryGnDloge = new SClientDataSet(this);
    m_qryGnDloge->setName(QStringLiteral("QryGnDloge"));
    m_qryGnDloge->setProviderName(QStringLiteral("DtsPGnDloge"));
    // Both parameters are created here because errorReport looks them up by name to fill them
    // before it opens the dataset.
    m_qryGnDloge->params().createParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR"));
    m_qryGnDloge->params().createParam(FieldType::Integer, QStringLiteral("PIN_RMT_LOGP"));
    m_gnPaise = new SClientDataSet(this);
    m_gnPaise->setName(QStringLiteral("gn_paise"));
    m_gnPaise->setProviderName(QStringLiteral("DtsPTemporal"));
    // The order by name here and in the divisions query decides the order of the lists that
    // Paises, Departamentos and the others return, since the tree keeps the order of reading.
    m_gnPaise->setCommandText(QStringLiteral("SELECT COD_PAIS, NOM_PAIS FROM GN_PAISE ORDER BY NOM_PAIS"));
    m_gnDivip = new SClientDataSet(this);
    m_gnDivip->setName(QStringLiteral("gn_divip"));
    m_gnDivip->setProviderName(QStringLiteral("DtsPTemporal"));
    m_gnDivip->setCommandText(QStringLiteral("SELECT COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO FROM GN_DIVIP ORDER BY NOM_MPIO"));
    for (SClientDataSet* ds : {m_qryGnDloge, m_gnPaise, m_gnDivip})
        ds->setAutoApply(false);
}

TDtmGnLibre::~TDtmGnLibre()
{
    CerrarBanderas();
    // Only the current module clears the pointer, so destroying an older one leaves a newer one in
    // place.
    if (current() == this)
        current() = nullptr;
}

qint16 TDtmGnLibre::gSmEmpresaActual()
{
    // The value lives in the session context, not in this object. It is separate from
    // gSmCodigoEmpresa, which InicLog sets and the log rows use.
    return sessionContext().gSmEmpresaActual;
}

void TDtmGnLibre::setGSmEmpresaActual(qint16 company)
{
    sessionContext().gSmEmpresaActual = company;
}

TDtmGnLibre* TDtmGnLibre::instance()
{
    return current();
}

SDatabase* TDtmGnLibre::DBGnLibre() const
{
    // Falls back to the module's own connection when the one assigned has been destroyed.
    return m_db ? m_db.data() : m_ownDb;
}

void TDtmGnLibre::setDBGnLibre(SDatabase* connection)
{
    // Passing null selects the module's own connection again.
    m_db = connection ? connection : m_ownDb;
}

QString TDtmGnLibre::engine() const
{
    // The engine is judged by parts of the driver name: QODBC gives MSSQL, QOCI gives ORA. All
    // others give PG, QSQLITE included, so code that must tell SQLite apart has to look at the
    // driver name itself.
    const QString driver = DBGnLibre()->driverName().toUpper();
    if (driver.contains(QLatin1String("ODBC")) || driver.contains(QLatin1String("MSSQL")))
        return QStringLiteral("MSSQL");
    if (driver.contains(QLatin1String("OCI")) || driver.contains(QLatin1String("ORA")))
        return QStringLiteral("ORA");
    return QStringLiteral("PG");
}

QSqlDatabase TDtmGnLibre::directDatabase() const
{
    SDatabase* db = DBGnLibre();
    // The state is read before database() is called, because the session settings are meant for a
    // connection that was not yet up. A connection that is already connected keeps the settings it
    // has.
    const bool opening = !db->connected();
    QSqlDatabase d = db->database();
    if (opening)
        for (const QString& sql : sessionSettings(engine()))
            run(d, sql, {});
    return d;
}

QStringList TDtmGnLibre::sessionSettings(const QString& engine)
{
    // Takes the names that engine() returns, in any case and with blanks around them. An engine
    // without settings gives an empty list, so directDatabase then runs nothing.
    const QString e = engine.trimmed().toUpper();
    if (e == QLatin1String("MSSQL"))
        return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    if (e == QLatin1String("ORA"))
        return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    return {};
}

QString TDtmGnLibre::cleanMessage(QString message)
{
    // Driver prefixes and the schema name are removed wherever they occur, in any case:
    // "[Microsoft][SQL Server]Invalid object name 'dbo.X'" becomes "Invalid object name 'X'".
    for (const char* part : {"[Phys]", "[ODBC]", "[Microsoft]", "[SQL Server Native Client 10.0]", "[SQL Server Native Client 11.0]",
                             "[SQL Server Native Client 12.0]", "[SQL Server]", "dbo.", "[Firedac]"})
        message.remove(QString::fromLatin1(part), Qt::CaseInsensitive);
    return message;
}

// --- Process and error log ------------------------------------------------------------------

void TDtmGnLibre::InicLog(const QString& program, qint16 company, qint32 thread, const QString& qbeText, const QDateTime& processDate,
                          const QString& user, SDatabase* connection, qint32 session)
{
    Q_UNUSED(qbeText);
    // Starting a log drops the entries still waiting in the cache, so AplicarLogCache has to run
    // first if they are to reach the table.
    gBoCacheLogErrores = false;
    m_cache.clear();
    // A user already set is kept; the argument only fills an empty one. The program, by contrast,
    // is replaced each time.
    if (gStCodUsua.isEmpty())
        gStCodUsua = user;
    gStCodProg = program;
    gSmCodigoEmpresa = company;
    gBoIndErro = false;
    m_clientErrors.clear();
    // The connection has to be chosen before the program lookup and the engine tests below, as
    // these all go through DBGnLibre.
    setDBGnLibre(connection);

    if (gStCodProg.isEmpty())
        gStCodProg = defaultProgram();
    if (gStCodProg.isEmpty())
        throw Exception(QStringLiteral("Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de programas."));
    // Takes over the spelling of the program table, so a code given in another case is stored as
    // the table has it. A code that is not found is kept as it was given, without an error.
    QSqlQuery q = run(directDatabase(), QStringLiteral("SELECT COD_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = UPPER(?)"), {gStCodProg});
    if (q.next())
        gStCodProg = q.value(0).toString().trimmed();

    if (processDate != gDtFecProc)
        gDtFecProc = processDate;
    gInRmtLogP = session;
    gInRmtThrd = thread;

    const bool oracle = engine() == QLatin1String("ORA");
    // SQLite names the function CHAR where the other engines of this branch use CHR. The driver
    // name is tested because engine() reports SQLite as PG.
    const QString lineBreak = DBGnLibre()->driverName() == QLatin1String("QSQLITE") ? QStringLiteral("CHAR(13)||CHAR(10)")
                                                                                     : QStringLiteral("CHR(13)||CHR(10)");
    // Appends to the text already in the row instead of replacing it, with a line break between;
    // errorReport later splits the text at these breaks. The order of the placeholders must match
    // the value list in writeRow, because positional turns them into plain markers.
    m_updateSql = QStringLiteral(" UPDATE GN_DLOGE SET ")
                  + (engine() == QLatin1String("MSSQL")
                         ? QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ")
                         : QStringLiteral(" TXT_ERRO = TXT_ERRO || %1 || :PST_TXT_ERRO ").arg(lineBreak))
                  + QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR ") + QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP ")
                  + QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ")
                  + QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ") + QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ");
    // Oracle alone gets the extra column RMT_ERRO, for which writeRow adds one more value at the
    // end. Changing the columns here means changing that list too.
    m_insertSql = QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
                                 "RMT_THRD, TXT_ERRO  ")
                  + (oracle ? QStringLiteral(", RMT_ERRO ") : QString())
                  + QStringLiteral(") VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, "
                                   ":PST_COD_PROG, :PDT_FEC_PROC, :PIN_RMT_THRD, :PST_TXT_ERRO  ")
                  + (oracle ? QStringLiteral(", :PIN_RMT_ERRO ") : QString()) + QStringLiteral(")");
}

void TDtmGnLibre::InicLogCache(const QString& program, qint16 company, qint32 thread, const QString& qbeText,
                               const QDateTime& processDate, const QString& user, SDatabase* connection, qint32 session)
{
    InicLog(program, company, thread, qbeText, processDate, user, connection, session);
    // Set after InicLog, which switches the cache off.
    gBoCacheLogErrores = true;
}

TDtmGnLibre::LogKey TDtmGnLibre::currentKey() const
{
    // A copy of the current fields, taken when an entry is logged. A cached entry therefore still
    // goes to its own row if the fields change before the cache is written.
    return LogKey{gSmCodigoEmpresa, gInRmtLogP, gStCodUsua, gStCodProg, gInRmtThrd, gDtFecProc};
}

void TDtmGnLibre::writeRow(const LogKey& k, const QString& text, bool batch)
{
    QSqlDatabase db = directDatabase();
    // User and program are trimmed and raised to upper case to match the UPPER(RTRIM()) columns.
    // The process date is not part of the search, so entries that differ only in it share one row,
    // which keeps the date of its first insert.
    const QVariantList key{k.company, k.session, k.user.trimmed().toUpper(), k.program.trimmed().toUpper(), k.thread};
    QSqlQuery count = run(db,
                          QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_EMPR = ? AND RMT_LOGP = ? AND UPPER(RTRIM(COD_USUA)) = ? "
                                         "AND UPPER(RTRIM(COD_PROG)) = ? AND RMT_THRD = ?"),
                          key);
    const bool exists = count.next() && count.value(0).toInt() > 0;
    if (!exists) {
        // The values follow the column order of m_insertSql, and the user goes in twice, as
        // ACT_USUA and as COD_USUA. A single entry is cut here; a batch is not, since writeCache
        // passes entries that were cut one by one.
        QVariantList values{k.user, wall(Clock::now()), QStringLiteral("A"), k.company, k.session, k.user, k.program,
                            wall(k.processDate), k.thread, batch ? text : text.left(kEntryLength)};
        if (engine() == QLatin1String("ORA"))
            values << 0;
        run(db, positional(m_insertSql), values);
    } else {
        run(db, positional(m_updateSql), QVariantList{text, k.company, k.session, k.user, k.program, k.thread});
    }
}

void TDtmGnLibre::writeCache()
{
    if (m_cache.isEmpty())
        return;
    // Each process's row takes its entries in one statement; the batch is written whole or
    // not at all.
    QSqlDatabase db = directDatabase();
    inTransaction(db, DBGnLibre()->driverName() == QLatin1String("QSQLITE"), [&] {
        // Joins only neighbours with equal keys: for keys A, A, B, A there are three writes, and
        // the last one appends to the row that the first one made or found. This keeps the entries
        // of a row in the order they were logged.
        for (qsizetype first = 0; first < m_cache.size();) {
            qsizetype end = first + 1;
            while (end < m_cache.size() && m_cache[end].key == m_cache[first].key)
                ++end;
            QStringList texts;
            for (qsizetype i = first; i < end; ++i)
                texts << m_cache[i].text;
            // Each entry was cut when it was cached; the batch that starts the row is not cut again.
            writeRow(m_cache[first].key, texts.join(QStringLiteral("\r\n")), true);
            first = end;
        }
        return 0;
    });
    // Reached only after the commit. If the write throws, the entries stay in the cache and the
    // next write tries them again.
    m_cache.clear();
}

void TDtmGnLibre::writeLog(const QString& text, int batch)
{
    // Set before the write, so the error mark stands even if the log itself cannot be written.
    gBoIndErro = true;
    try {
        if (gBoCacheLogErrores) {
            m_cache.append({currentKey(), text.left(kEntryLength)});
            // The entry that brings the cache to the batch size writes it out: with a batch of 50,
            // the first 49 entries only wait and the 50th sends all of them. What remains below
            // that size needs AplicarLogCache.
            if (m_cache.size() >= batch)
                writeCache();
            return;
        }
        writeRow(currentKey(), text, false);
    } catch (const Exception& e) {
        throw EDatabaseError(QStringLiteral("Error GrabarLog: ") + e.message());
    }
}

void TDtmGnLibre::GrabarLog(const QVariant& code, const QString& message)
{
    bool number = false;
    // A code that reads as a whole number is shown without blanks or leading zeros, so " 007"
    // becomes "7"; other codes are shown unchanged. The bold prefix is the form that errorEntry
    // takes apart again.
    const qint64 n = code.toString().trimmed().toLongLong(&number);
    const QString shown = number ? QString::number(n) : code.toString();
    writeLog(QStringLiteral("<b>") + shown + QStringLiteral(":</b>  ") + cleanMessage(message), 50);
}

void TDtmGnLibre::GrabarLogQ2(const QString& message)
{
    writeLog(cleanMessage(message), 50);
}

void TDtmGnLibre::GrabarLogCli(const QVariant& code, const QString& message)
{
    // Client entries stay in memory and are not written to the table. They are read by errorReport
    // when its client argument is true, and InicLog clears them.
    gBoIndErro = true;
    // The cut applies to the whole entry, so the code prefix counts towards the 1024 characters.
    m_clientErrors << (QStringLiteral("<b>") + code.toString() + QStringLiteral(":</b>  ") + cleanMessage(message).trimmed()).left(kEntryLength);
}

void TDtmGnLibre::GrabarLogQ2Cli(const QString& message)
{
    gBoIndErro = true;
    m_clientErrors << cleanMessage(message).trimmed().left(kEntryLength);
}

void TDtmGnLibre::AplicarLogCache()
{
    // Writes the entries that have not yet filled a batch; with an empty cache nothing is done.
    // Call it at the end of a cached log and before reading the report from the table.
    try {
        writeCache();
    } catch (const Exception& e) {
        throw EDatabaseError(QStringLiteral("Error GrabarLog: ") + e.message());
    }
}

QDateTime TDtmGnLibre::CerrarLog()
{
    // Only returns the present time; it neither writes the cache nor resets the log fields.
    return Clock::now();
}

void TDtmGnLibre::LimpiarLogErrores(TCustomRemoteServer* server, qint16 company, const QString& program, const QString& user, qint32 session)
{
    // The two deletes are separate calls to the server, and the first that fails stops the loop.
    // The server pointer must not be null.
    for (const char* table : {"GN_DLOGE", "GN_LOGPR"}) {
        const QString sql = QStringLiteral(" DELETE FROM %1  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
                                           "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
                                           "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ")
                                .arg(QLatin1String(table));
        // The first argument holds the statement followed by its values in placeholder order. The
        // third is read back after the call for the error text when the result is not 0.
        QVariantList args{QVariant(QVariantList{sql, company, session, user.trimmed().toUpper(), program.trimmed().toUpper()}),
                          QVariant(QVariantList()), QString()};
        if (var::toInt(server->appServer()->call(QStringLiteral("EjecutarSQL"), args)) != 0)
            throw EDatabaseError(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ") + args.value(2).toString());
    }
}

TCustomRemoteServer* TDtmGnLibre::serverFor(SClientDataSet* company) const
{
    // The server of the company dataset goes first; the module's own is used when there is no
    // dataset or it has none.
    if (company && company->remoteServerComponent())
        return company->remoteServerComponent();
    return remoteServer();
}

GnErrorEntry TDtmGnLibre::errorEntry(const QString& text)
{
    GnErrorEntry e;
    // Undoes the prefix that GrabarLog writes: in "<b>7:</b>  Error" the mark is found at 4, so
    // the code is the one character from 3 and the message starts after the five characters of the
    // mark. Text without the prefix becomes a message with an empty code.
    const qsizetype close = text.indexOf(QLatin1String(":</b>"));
    if (text.startsWith(QLatin1String("<b>")) && close > 0) {
        e.code = text.mid(3, close - 3);
        e.message = text.mid(close + 5).trimmed();
    } else {
        e.message = text.trimmed();
    }
    return e;
}

GnErrorReport TDtmGnLibre::errorReport(qint32 session, SClientDataSet* company, bool client)
{
    GnErrorReport r;
    r.session = session;
    r.client = client;
    r.companyDataSet = company;
    r.company = gSmCodigoEmpresa;
    if (company) {
        // The dataset is opened if needed and left open. Its current row supplies the company;
        // when the field is absent or null, or there are no rows, the company of the log stays.
        if (!company->active())
            company->open();
        if (TField* f = company->findField(QStringLiteral("COD_EMPR")); f && !company->isEmpty() && !f->isNull())
            r.company = qint16(f->asInteger());
    }
    if (client) {
        for (const QString& text : m_clientErrors) {
            // Client entries keep no key of their own, so each one gets the thread, user and
            // program that are current when the report is made.
            GnErrorEntry e = errorEntry(text);
            e.thread = gInRmtThrd;
            e.user = gStCodUsua;
            e.program = gStCodProg;
            r.entries << e;
        }
        return r;
    }
    TCustomRemoteServer* server = serverFor(company);
    if (!server)
        throw EDatabaseError(QStringLiteral("No se ha asociado un servidor DCOM válido"));
    SClientDataSet* q = m_qryGnDloge;
    // The dataset is reused between reports, so it is closed before its server and parameters
    // change.
    q->close();
    q->setRemoteServer(server);
    q->params().paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(r.company);
    q->params().paramByName(QStringLiteral("PIN_RMT_LOGP")).setAsInteger(session);
    q->open();
    // Fetches the remaining packets so that the report covers all rows; a packet that brings no
    // rows ends the loop even if more were announced.
    while (q->moreToFetch() && q->fetchNextPacket() > 0) {
    }
    TField* thread = q->fieldByName(QStringLiteral("RMT_THRD"));
    TField* user = q->fieldByName(QStringLiteral("COD_USUA"));
    TField* program = q->fieldByName(QStringLiteral("COD_PROG"));
    TField* text = q->fieldByName(QStringLiteral("TXT_ERRO"));
    static const QRegularExpression lines(QStringLiteral("\r\n|\n|\r"));
    for (q->first(); !q->eof(); q->next()) {
        // One row holds many entries joined by line breaks, and each line becomes an entry with
        // the row's thread, user and program. A message that has line breaks of its own gives
        // several entries, the later ones usually without a code.
        for (const QString& line : text->asString().split(lines, Qt::SkipEmptyParts)) {
            GnErrorEntry e = errorEntry(line);
            e.thread = thread->asInteger();
            e.user = user->asString().trimmed();
            e.program = program->asString().trimmed();
            r.entries << e;
        }
    }
    q->close();
    return r;
}

QString TDtmGnLibre::errorReportHtml(const GnErrorReport& report)
{
    QString html = QStringLiteral("<html><body><h3>Log de Errores - Empresa %1 - Sesión %2</h3><table border=\"1\" cellspacing=\"0\">"
                                  "<tr><th>#</th><th>Hilo</th><th>Código</th><th>Error</th></tr>")
                       .arg(report.company)
                       .arg(report.session);
    int n = 0;
    for (const GnErrorEntry& e : report.entries)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(++n)
                    .arg(e.thread)
                    .arg(e.code.toHtmlEscaped(), e.message.toHtmlEscaped());
    return html + QStringLiteral("</table></body></html>");
}

QString TDtmGnLibre::GenerarRptError(qint32 session, SClientDataSet* company, bool client)
{
    const GnErrorReport report = errorReport(session, company, client);
    // The presenter is called before the HTML is built and is optional; the HTML is returned in
    // either case.
    if (const ErrorReportPresenter& show = presenter())
        show(report);
    return errorReportHtml(report);
}

void TDtmGnLibre::setErrorReportPresenter(ErrorReportPresenter show)
{
    presenter() = std::move(show);
}

bool TDtmGnLibre::hasErrorReportPresenter()
{
    return bool(presenter());
}

// --- Countries and political divisions ------------------------------------------------------

TCustomRemoteServer* TDtmGnLibre::remoteServer() const
{
    return m_remoteServer;
}

void TDtmGnLibre::setRemoteServer(TCustomRemoteServer* server)
{
    m_remoteServer = server;
    for (SClientDataSet* ds : {m_gnPaise, m_gnDivip, m_qryGnDloge}) {
        // The datasets are closed before they change server, and the tree read from the old one is
        // dropped. The next name or list request then reads it again.
        ds->close();
        ds->setRemoteServer(server);
    }
    m_divisionsRead = false;
    m_places.clear();
    m_children.clear();
}

void TDtmGnLibre::AbrirDivisionPolitica(bool reload)
{
    if (m_divisionsRead && !reload)
        return;
    if (!m_remoteServer)
        throw EDatabaseError(QStringLiteral("No se ha asociado un servidor DCOM válido"));
    // The mark is cleared first and set only at the very end, so if reading throws halfway, the
    // next request starts afresh instead of using part of a tree.
    m_divisionsRead = false;
    m_places.clear();
    m_children.clear();
    for (SClientDataSet* ds : {m_gnPaise, m_gnDivip}) {
        ds->close();
        ds->setRemoteServer(m_remoteServer.data());
        ds->open();
        // All packets are fetched before the rows are walked, so the tree does not stop at the end
        // of the first packet.
        while (ds->moreToFetch() && ds->fetchNextPacket() > 0) {
        }
    }
    auto add = [this](const GnDivision& d, quint64 parent) {
        const quint64 key = divisionKey(d.pais, d.dpto, d.mpio, d.loca);
        // The first row with a given key wins; a repeated one is ignored and so does not appear
        // twice in the list of its parent.
        if (m_places.contains(key))
            return;
        m_places.insert(key, d);
        m_children[parent].append(key);
    };
    {
        TField* pais = m_gnPaise->fieldByName(QStringLiteral("COD_PAIS"));
        TField* nombre = m_gnPaise->fieldByName(QStringLiteral("NOM_PAIS"));
        for (m_gnPaise->first(); !m_gnPaise->eof(); m_gnPaise->next())
            add(GnDivision{qint16(pais->asInteger()), 0, 0, 0, nombre->asString().trimmed()}, kRootKey);
    }
    TField* pais = m_gnDivip->fieldByName(QStringLiteral("COD_PAIS"));
    TField* dpto = m_gnDivip->fieldByName(QStringLiteral("COD_DPTO"));
    TField* mpio = m_gnDivip->fieldByName(QStringLiteral("COD_MPIO"));
    TField* loca = m_gnDivip->fieldByName(QStringLiteral("COD_LOCA"));
    TField* nombre = m_gnDivip->fieldByName(QStringLiteral("NOM_MPIO"));
    for (m_gnDivip->first(); !m_gnDivip->eof(); m_gnDivip->next()) {
        const GnDivision d{qint16(pais->asInteger()), qint16(dpto->asInteger()), qint16(mpio->asInteger()), qint16(loca->asInteger()),
                           nombre->asString().trimmed()};
        // A row without a department would have the key of its country, and the countries are
        // already taken from GN_PAISE.
        if (d.dpto == 0)
            continue;
        // The number of codes that are not 0 sets the level, and the parent key is the same key
        // with the last of them put to 0: the place 1, 5, 20, 0 hangs below 1, 5, 0, 0. A row with
        // a locality but no municipality fits none of the cases and is left out.
        if (d.mpio == 0 && d.loca == 0)
            add(d, divisionKey(d.pais, 0, 0, 0));
        else if (d.mpio != 0 && d.loca == 0)
            add(d, divisionKey(d.pais, d.dpto, 0, 0));
        else if (d.mpio != 0 && d.loca != 0)
            add(d, divisionKey(d.pais, d.dpto, d.mpio, 0));
    }
    m_divisionsRead = true;
}

void TDtmGnLibre::ensureDivisions()
{
    // Reads the tree on the first request only. Without a remote server the name and list methods
    // that come through here throw instead of returning nothing.
    AbrirDivisionPolitica(false);
}

QString TDtmGnLibre::NombrePais(qint16 pais)
{
    ensureDivisions();
    // An unknown code gives a default place, and so an empty name.
    return m_places.value(divisionKey(pais, 0, 0, 0)).nombre;
}

QString TDtmGnLibre::NombreDepartamento(qint16 pais, qint16 dpto)
{
    // With department 0 the key would be that of the country, and its name would be returned as a
    // department.
    return dpto == 0 ? QString() : NombreDivision(pais, dpto, 0, 0);
}

QString TDtmGnLibre::NombreMunicipio(qint16 pais, qint16 dpto, qint16 mpio)
{
    // With municipality 0 the lookup would return the name of the department.
    return dpto == 0 || mpio == 0 ? QString() : NombreDivision(pais, dpto, mpio, 0);
}

QString TDtmGnLibre::NombreLocalidad(qint16 pais, qint16 dpto, qint16 mpio, qint16 loca)
{
    return dpto == 0 || mpio == 0 || loca == 0 ? QString() : NombreDivision(pais, dpto, mpio, loca);
}

QString TDtmGnLibre::NombreDivision(qint16 pais, qint16 dpto, qint16 mpio, qint16 loca)
{
    ensureDivisions();
    // Codes below the first one that is 0 do not name a place.
    if ((dpto == 0 && (mpio != 0 || loca != 0)) || (mpio == 0 && loca != 0))
        return {};
    return m_places.value(divisionKey(pais, dpto, mpio, loca)).nombre;
}

QList<GnDivision> TDtmGnLibre::childrenOf(quint64 parent)
{
    ensureDivisions();
    QList<GnDivision> out;
    // The places come in the order they were read, which is by name. An unknown parent gives an
    // empty list.
    for (quint64 key : m_children.value(parent))
        out << m_places.value(key);
    return out;
}

QList<GnDivision> TDtmGnLibre::Paises()
{
    return childrenOf(kRootKey);
}

QList<GnDivision> TDtmGnLibre::Departamentos(qint16 pais)
{
    return childrenOf(divisionKey(pais, 0, 0, 0));
}

QList<GnDivision> TDtmGnLibre::Municipios(qint16 pais, qint16 dpto)
{
    // With department 0 the key would be that of the country, and the list would hold its
    // departments.
    return dpto == 0 ? QList<GnDivision>() : childrenOf(divisionKey(pais, dpto, 0, 0));
}

QList<GnDivision> TDtmGnLibre::Localidades(qint16 pais, qint16 dpto, qint16 mpio)
{
    // With municipality 0 the key would be that of the department, and the list would hold its
    // municipalities.
    return dpto == 0 || mpio == 0 ? QList<GnDivision>() : childrenOf(divisionKey(pais, dpto, mpio, 0));
}

// --- Flag log -------------------------------------------------------------------------------

void TDtmGnLibre::InicBanderas(const QString& flagFile, SDatabase* connection, const QDateTime& processDate, const QString& user)
{
    // The file of an earlier flag log has to be closed before the same QFile can be given another
    // name.
    CerrarBanderas();
    const QString path = SuitePaths::toLocal(flagFile);
    // Creates missing directories, since opening a file for appending does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    setDBGnLibre(connection);
    if (gStCodProg.isEmpty())
        gStCodProg = defaultProgram();
    if (gStCodUsua.isEmpty())
        gStCodUsua = user;
    gDtFecProc = processDate;
    // Company, table and column in the order GenerarRMT reads them. The company is the value held
    // at this moment, so it has to be set beforehand, as InicLog does.
    gDataIB = {gSmCodigoEmpresa, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")};
    m_flagFile.setFileName(path);
    if (!m_flagFile.open(QIODevice::Append | QIODevice::Text))
        throw EInOutError(QStringLiteral("No se pudo abrir el archivo de banderas %1: %2").arg(path, m_flagFile.errorString()));
    // Set only once the file is open, so after a failure GenerarBandera refuses to write.
    gBoBanderasAbierto = true;
}

void TDtmGnLibre::GenerarBandera(const QString& text)
{
    if (!gBoBanderasAbierto)
        throw Exception(QStringLiteral("El log de banderas no ha sido iniciado."));
    QTextStream out(&m_flagFile);
    out << text << '\n';
    // The line is in the file before the database is touched, so it remains there if the sequence
    // or the insert fails. The file gets the whole text, the table only its first 1024 characters.
    out.flush();
    // The number is taken in a transaction of its own, already committed when the insert runs, so
    // a failed insert leaves a gap in the sequence.
    const qint32 number = GenerarRMT(gDataIB);
    run(directDatabase(),
        QStringLiteral("INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_FLAG, TXT_FLAG) "
                       "VALUES (?, ?, 'A', ?, ?, ?, ?, ?, ?, ?)"),
        {gStCodUsua, wall(Clock::now()), gSmCodigoEmpresa, gInRmtLogP, gStCodUsua, gStCodProg, wall(gDtFecProc), number,
         text.left(kEntryLength)});
}

void TDtmGnLibre::CerrarBanderas()
{
    // May be called when no flag log is open, as InicBanderas and the destructor do.
    if (m_flagFile.isOpen())
        m_flagFile.close();
    gBoBanderasAbierto = false;
}

// --- Sequences, server values and SQL helpers ----------------------------------------------

qint32 TDtmGnLibre::GenerarRMT(const QVariantList& pDataIn)
{
    bool ok = false;
    // A list that is too short gives empty values here, which fail the check below.
    const int company = pDataIn.value(0).toInt(&ok);
    const QString table = pDataIn.value(1).toString().trimmed();
    const QString column = pDataIn.value(2).toString().trimmed();
    // The names go into the statement: only plain names are taken.
    if (!ok || !plainName(table) || !plainName(column))
        throw EDatabaseError(QStringLiteral("GenerarRMT: empresa, tabla o columna no válidas (%1, %2, %3)")
                                 .arg(pDataIn.value(0).toString(), table, column));
    QSqlDatabase db = directDatabase();
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    // The row lock makes a second client wait until the first has advanced the counter, so both
    // cannot read the same value. SQLite has no such clause and relies on BEGIN IMMEDIATE instead.
    const QString lock = sqlite ? QString() : QStringLiteral(" FOR UPDATE");
    const QString select =
        QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = ?) AND  (UPPER (NOM_TABL) = UPPER (?)) ") + lock;
    return inTransaction(db, sqlite, [&]() -> qint32 {
        QSqlQuery counter = run(db, select, {company, table});
        bool found = counter.next();
        QVariant stored = found ? counter.value(0) : QVariant();
        QSqlQuery highest =
            run(db, QStringLiteral(" SELECT MAX (%1) AS SECUENCIAL  FROM %2 WHERE (COD_EMPR = ?) ").arg(column, table), {company});
        // The highest number in use is read as well, so a counter that lags behind the table
        // cannot give out a number already taken. For an empty table MAX is NULL and counts as 0.
        const qint64 inTable = highest.next() ? highest.value(0).toLongLong() : 0;
        if (!found) {
            // Another client may create the counter at the same moment: the one whose insert
            // loses waits for the other's commit and advances the row it made.
            const qint64 first = inTable + 1;
            QSqlQuery insert = run(db,
                                   sqlite ? QStringLiteral(" INSERT INTO GN_CORMT  VALUES (?, UPPER (?), ?) ")
                                          : QStringLiteral(" INSERT INTO GN_CORMT  VALUES (?, UPPER (?), ?) ON CONFLICT DO NOTHING "),
                                   {company, table, first});
            // The insert made the counter row, so its first number is the result: with 7 as the
            // highest in the table, both the counter and the result are 8.
            if (insert.numRowsAffected() > 0)
                return qint32(first);
            counter = run(db, select, {company, table});
            found = counter.next();
            stored = found ? counter.value(0) : QVariant();
        }
        // Takes the larger of the two sources plus one: a counter at 10 and a table at 12 give 13.
        // The sum is kept in 64 bits so that passing the 32-bit limit is noticed before the result
        // is narrowed.
        const qint64 next = qMax(stored.isNull() ? 0 : stored.toLongLong(), inTable) + 1;
        if (next > std::numeric_limits<qint32>::max())
            throw EDatabaseError(QStringLiteral("GenerarRMT: el consecutivo de %1.%2 se agotó").arg(table, column));
        run(db, QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = ?  WHERE (COD_EMPR = ?) AND  (UPPER (NOM_TABL) = UPPER (?)) "),
            {next, company, table});
        return qint32(next);
    });
}

QString TDtmGnLibre::FechaServidor(const QDateTime& value) const
{
    // A missing or blank format is an error, as there is no default layout to fall back on.
    const QString format = TIniFile(settingsFile()).readString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"));
    if (format.trimmed().isEmpty())
        throw Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return formatSuiteDateTime(value, format);
}

qint16 TDtmGnLibre::VersionMSSQL() const
{
    bool ok = false;
    // A missing entry reads as 65, and text that is not a number gives 65 too.
    const int v = TIniFile(settingsFile()).readString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65")).trimmed().toInt(&ok);
    return ok ? qint16(v) : qint16(65);
}

QString TDtmGnLibre::NombreMes(qint16 pSmMes, QChar pChTipo, const QString& current)
{
    static const char* const full[] = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE",
                                       "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    static const char* const brief[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    // A month outside 1 to 12 returns the caller's own text, which also keeps the array index
    // within bounds.
    if (pSmMes < 1 || pSmMes > 12)
        return current;
    // Only a capital C selects the full name; any other type gives the three-letter form.
    return QString::fromLatin1(pChTipo == u'C' ? full[pSmMes - 1] : brief[pSmMes - 1]);
}

QString TDtmGnLibre::formatSuiteDateTime(const QDateTime& value, const QString& format)
{
    const QLocale es(QLocale::Spanish);
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // Remembers that the last code was an hour, so that "mm" then means minutes: on 5 March 2024
    // at 14:07, "dd/mm/yyyy hh:mm" gives "05/03/2024 14:07".
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; if the closing quote is missing, the rest of
        // the format is taken as text.
        if (c == u'"' || c == u'\'') {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Has to be tested before the letter runs below, or the "m" at its end would be read as a
        // month.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        // Counts a run of the same letter in either case, since its length selects the form: "d"
        // gives 5, "dd" gives 05, "ddd" the short day name and longer runs the full one.
        int n = 1;
        while (i + n < format.size() && format[i + n].toLower() == lc)
            ++n;
        switch (lc.unicode()) {
        case 'y':
            out += n <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')) : QString::number(d.year());
            break;
        case 'm':
            if (afterHour && n <= 2)
                out += QStringLiteral("%1").arg(t.minute(), n, 10, QLatin1Char('0'));
            else if (n <= 2)
                out += QStringLiteral("%1").arg(d.month(), n, 10, QLatin1Char('0'));
            else
                out += n == 3 ? es.monthName(d.month(), QLocale::ShortFormat) : es.monthName(d.month(), QLocale::LongFormat);
            break;
        case 'd':
            if (n <= 2)
                out += QStringLiteral("%1").arg(d.day(), n, 10, QLatin1Char('0'));
            else
                out += n == 3 ? es.dayName(d.dayOfWeek(), QLocale::ShortFormat) : es.dayName(d.dayOfWeek(), QLocale::LongFormat);
            break;
        case 'h':
            out += QStringLiteral("%1").arg(t.hour(), qMin(n, 2), 10, QLatin1Char('0'));
            break;
        case 'n':
            out += QStringLiteral("%1").arg(t.minute(), qMin(n, 2), 10, QLatin1Char('0'));
            break;
        case 's':
            out += QStringLiteral("%1").arg(t.second(), qMin(n, 2), 10, QLatin1Char('0'));
            break;
        case 'z':
            // Three or more letters pad to three digits, so 7 ms gives "007"; fewer give "7".
            out += QStringLiteral("%1").arg(t.msec(), n >= 3 ? 3 : 1, 10, QLatin1Char('0'));
            break;
        default:
            // Other characters are copied as they stand. The continue skips the reset of
            // afterHour, so the colon in "hh:mm" does not break the link between hour and minutes.
            out += format.mid(i, n);
            i += n;
            continue;
        }
        afterHour = lc == u'h';
        i += n;
    }
    return out;
}

QString TDtmGnLibre::FormatearFecha(const QDateTime& value, const QString& pStFormato)
{
    // Lower case does not change the meaning of the codes, which are matched in either case, but
    // literal text in the format comes out in lower case as well.
    return formatSuiteDateTime(value, pStFormato.toLower());
}

QString TDtmGnLibre::SentenciaWhere(const QString& commandText)
{
    // The search runs on an upper-case copy while the result is cut from the original, so the
    // clause keeps its own case. The word WHERE is part of the result, and text without it gives
    // an empty string.
    const QString upper = commandText.toUpper();
    const qsizetype where = upper.indexOf(QLatin1String("WHERE"));
    if (where < 0)
        return {};
    qsizetype end = upper.indexOf(QLatin1String("ORDER BY"), where);
    if (end < 0)
        end = upper.indexOf(QLatin1String("GROUP BY"), where);
    return commandText.mid(where, end < 0 ? -1 : end - where);
}

QString TDtmGnLibre::VerOrden(const QString& sql, const QString& pStFiltro)
{
    QString out = sql;
    // Cuts from the first ORDER BY to the end and then adds the new order, so a blank order simply
    // removes the old one: "SELECT A FROM T ORDER BY A" with "B" ends in "ORDER BY B".
    const qsizetype order = out.toUpper().indexOf(QLatin1String("ORDER BY"));
    if (order >= 0)
        out.truncate(order);
    if (!pStFiltro.trimmed().isEmpty())
        out += QStringLiteral(" ORDER BY ") + pStFiltro;
    return out;
}

QDateTime TDtmGnLibre::Cronometro(quint8 number, QChar action)
{
    const QDateTime now = Clock::now();
    if (action == u'I') {
        m_stopwatches[number] = now;
        return now;
    }
    if (action == u'R') {
        // The difference as a date-time counted from the zero day, as the suite's clocks do.
        const qint64 ms = m_stopwatches[number].isValid() ? m_stopwatches[number].msecsTo(now) : 0;
        // After 90 seconds the result is 1899-12-30 00:01:30. A stopwatch that was never started
        // reads as the zero day itself.
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
    }
    throw Exception(QStringLiteral("Accion inválida para la función Cronometro"));
}

qint64 TDtmGnLibre::elapsedMsecs(quint8 number) const
{
    return m_stopwatches[number].isValid() ? m_stopwatches[number].msecsTo(Clock::now()) : 0;
}

QString TDtmGnLibre::TimeEllapsed(const QDateTime& pDtHorInic, const QDateTime& pDtHorFina)
{
    // The order of the two times does not matter. Each step takes out the whole units and keeps
    // the rest: 93784 seconds give "1D:2H:3M:4S.", without leading zeros and with leftover
    // milliseconds dropped.
    qint64 ms = qAbs(pDtHorInic.msecsTo(pDtHorFina));
    const qint64 days = ms / 86400000;
    ms %= 86400000;
    const qint64 hours = ms / 3600000;
    ms %= 3600000;
    const qint64 minutes = ms / 60000;
    ms %= 60000;
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(days).arg(hours).arg(minutes).arg(seconds);
}

namespace {

// Opened for writing by nobody else: on Linux, a file whose write lock another process holds.
bool inUse(const QString& path)
{
    // Opening for reading and writing would create a file that is absent, so both callers test
    // that it exists first. Any failure to open counts as in use, a lack of permission included.
    QFile f(path);
    return !f.open(QIODevice::ReadWrite);
}

} // namespace

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist)
{
    const QFileInfo fi(SuitePaths::toLocal(pStFileName));
    // A bare file name stays bare instead of gaining a "./" in front.
    const QString folder = fi.path() == QLatin1String(".") && !pStFileName.contains(u'/') ? QString() : fi.path() + u'/';
    const QString ext = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    for (int n = 1; n < 1000000; ++n) {
        // "out/report.txt" gives "out/report_001.txt", then "_002" and so on; from 1000 the number
        // simply grows wider. Only the last suffix counts as the extension, so "a.b.txt" gives
        // "a.b_001.txt".
        const QString candidate = QStringLiteral("%1%2_%3%4").arg(folder, fi.completeBaseName(), QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), ext);
        if (!QFile::exists(candidate))
            return candidate;
        // With pBoUseExist, an existing file that can be opened for writing is returned too, so
        // the caller may receive a file that already has content.
        if (pBoUseExist && !inUse(candidate))
            return candidate;
    }
    throw EInOutError(QStringLiteral("No hay un nombre libre para %1").arg(pStFileName));
}

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt)
{
    const QString base = SuitePaths::toLocal(pStFileName);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The number is drawn from 0 to 99 and padded to three digits, directly after the name:
        // "tmp" with "txt" may give "tmp042.txt". The extension is passed without its dot.
        const QString candidate = base + QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(100), 3, 10, QLatin1Char('0')) + u'.' + pStFileExt;
        // An existing file is accepted when it can be opened for writing, so the returned name
        // does not promise a new file. After 1000 draws without success the method throws.
        if (!QFile::exists(candidate) || !inUse(candidate))
            return candidate;
    }
    throw EInOutError(QStringLiteral("No hay un nombre libre para %1").arg(pStFileName));
}

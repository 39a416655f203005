/*
 * Implements the remote methods as free functions that install() registers by name. A handler
 * receives the call's context and its argument list, pads the list to the length it indexes, and
 * writes its answers back into the same list; the return value is a status or the result itself.
 * ejecutarSql and diviPol turn failures into status 1 with the text in their third argument, while
 * the other handlers let exceptions go to the caller. The public helpers at the end do the
 * database work behind the number, division and program lookups.
 */
#include "appserver/core/SuiteMethods.h"

#include "appserver/core/ClientSqlGuard.h"
#include "appserver/core/Database.h"
#include "appserver/core/DatabaseMessage.h"
#include "appserver/core/IdentifierWriteBack.h"
#include "appserver/core/Logging.h"
#include "appserver/core/LoginService.h"
#include "appserver/core/ServerCore.h"
#include "appserver/core/SqlBinder.h"
#include "appserver/core/SqlText.h"
#include "appserver/schema/SchemaDescription.h"
#include "appserver/schema/SqlDialect.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>

#include "appserver/core/RunningNumbers.h"

namespace {

// Handlers index args directly, for inputs and for answers, so the slots must exist first. Missing
// ones become null values; extra arguments stay untouched.
void padArgs(QVariantList& args, int count)
{
    while (args.size() < count)
        args << QVariant();
}

// The array argument, or the argument itself as a one-element array.
QVariantList arrayArg(const QVariant& v)
{
    if (var::isArray(v))
        return v.toList();
    // A null or empty argument gives an empty list rather than a list with one null, so callers
    // can test for "nothing sent" by size. A plain 5 becomes {5}.
    if (var::isNullOrEmpty(v))
        return {};
    return {v};
}

QVariant setAppserver(MethodContext& ctx, QVariantList& args)
{
    // Where the client should reach the server is the client's own choice of transport;
    // a server only acknowledges it.
    padArgs(args, 2);
    qCInfo(lcCore) << "Set_Appserver from" << ctx.peer.address << "protocol" << args[0].toString() << "host" << args[1].toString();
    return 0;
}

QVariant asignaEmpresa(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 1);
    const QVariantList in = arrayArg(args[0]);
    bool ok = false;
    // An empty list gives an invalid value here, which fails the conversion too, so a missing
    // company is refused and not taken as 0.
    const int company = in.value(0).toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("AsignaEmpresa needs a company number"));
    // Company 0 skips the access check; any other number must be among the companies LoginService
    // lists for this user and program.
    if (company != 0) {
        bool allowed = false;
        for (const auto& c : LoginService::companiesOf(ctx, ctx.session->user, ctx.session->program))
            allowed = allowed || c.first == company;
        if (!allowed)
            throw EAccessDenied(QStringLiteral("El usuario %1 no tiene acceso a la empresa %2").arg(ctx.session->user).arg(company));
    }
    // The current claims are copied and only the company changes. The running call keeps its old
    // session; the new company is carried by the token left in ctx.newToken.
    SessionClaims claims = *ctx.session;
    claims.company = company;
    ctx.newToken = ctx.core.tokens().issue(claims);
    return 0;
}

// Gives the server's clock in its local time zone; the arguments are not read.
QVariant buscarFechaServidor(MethodContext&, QVariantList&)
{
    return QDateTime::currentDateTime();
}

// Only logs the departure: the session and its token are left as they are.
QVariant actualizarSalidas(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 1);
    qCInfo(lcAuth) << "user" << ctx.session->user << "left program" << args[0].toString().trimmed();
    return 0;
}

// Runs one client statement. The first argument holds the SQL followed by its values; the second
// returns a list with the affected row count, the third the error text. Text checks and rights
// come before the connection is used, and the work is committed only after the row count has been
// judged. Access, database and conversion errors become status 1; other exceptions pass through.
QVariant ejecutarSql(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 3);
    const QVariantList in = arrayArg(args[0]);
    // Both answers are reset before anything can fail, so an error never comes back with a row
    // count or with what the client put in these slots.
    args[1] = QVariantList();
    args[2] = QString();
    Database& database = ctx.core.database();
    try {
        if (in.isEmpty())
            throw EDatabaseError(QStringLiteral("EjecutarSQL needs a statement"));
        const QString sql = in[0].toString();
        const SqlText sent(sql);
        ClientSqlGuard::checkText(sent, ClientSqlGuard::Mode::Write);
        // Only the table an INSERT, UPDATE or DELETE names is written, under the session's
        // rights on it; any other statement runs read-only. The attachment identifier
        // write-back goes with the right to add attachments and fills only an empty one.
        const QString keyword = sent.leadingKeyword();
        // This choice drives both the rights check and the guard's mode below: a statement
        // starting with any other keyword gets Mode::Read.
        const bool writes = keyword == QLatin1String("INSERT") || keyword == QLatin1String("UPDATE") || keyword == QLatin1String("DELETE");
        bool writeBack = false;
        if (writes && keyword == QLatin1String("UPDATE")) {
            const TableDesc* table = SchemaDescription::standard().table(sent.writeTarget());
            writeBack = table && IdentifierWriteBack::matches(sql, *table);
        }
        // The write-back takes its own rights check in place of the general UPDATE one, so the
        // order of these two branches matters.
        if (writeBack)
            ctx.core.checkWriteBackRights(*ctx.session, sent.writeTarget(), ctx.session->company);
        else if (writes)
            ctx.core.checkStatementRights(*ctx.session, keyword, sent.writeTarget(), ctx.session->company);
        // guarded() may change the statement, so the text that will really run is parsed and
        // checked again. From here on, use text and not sent.
        const SqlText text(writeBack ? IdentifierWriteBack::guarded(sql) : sql);
        ClientSqlGuard::checkText(text, ClientSqlGuard::Mode::Write);
        // One statement without a condition reaches every row of every company in scope; the
        // clients' group operations always send the selection's condition.
        if ((keyword == QLatin1String("UPDATE") || keyword == QLatin1String("DELETE")) && !text.mentions(u"WHERE"))
            throw EAccessDenied(QCoreApplication::translate("SuiteMethods", "An UPDATE or DELETE needs a WHERE condition"));
        ctx.core.checkReadRights(*ctx.session, text);
        // Values follow the SQL in the same array, so mid(1) skips it: {"UPDATE T SET A = ? WHERE
        // B = ?", 5, 9} passes 5 and 9. They are arranged to match the positions in
        // text.positionalSql(), which is the form prepared below.
        const QVariantList values = SqlBinder(database.dialect()).byPosition(text.placeholders(), in.mid(1));
        const std::optional<QVector<int>> scope = ctx.core.scopeOf(*ctx.session);
        QSqlDatabase db = database.connection();
        // The guard receives pointers to scope and text, so both are declared before it and
        // outlive it. A null scope pointer means scopeOf() returned no company list.
        ClientSqlGuard guard(database, db, writes ? ClientSqlGuard::Mode::Write : ClientSqlGuard::Mode::Read, true,
                             scope ? &*scope : nullptr, &text);
        QSqlQuery q(db);
        // The comma expression binds only after a successful prepare and then yields the result of
        // exec, so a failure of either lands in the same branch.
        if (!q.prepare(text.positionalSql()) || (SqlBinder::bindAll(q, values), !q.exec())) {
            // The message is built first, while the query still holds the driver's error.
            const QString message = guard.explain(DatabaseMessage::forUser(q.lastError()));
            // The prepared statement can only be freed outside the failed transaction.
            guard.rollback();
            q.finish();
            throw EDatabaseError(message);
        }
        // The count is taken before finish(), which makes the query inactive.
        const int affected = guard.rowsAffected(q);
        q.finish();
        // The write-back must hit exactly one record. A count of 0 or of 2 undoes the statement
        // and reports the same error.
        if (writeBack && affected != 1) {
            guard.rollback();
            throw EDatabaseError(QStringLiteral("No record of that key without an attachment group identifier: the identifier was not stored"));
        }
        guard.commit();
        args[1] = QVariantList{affected};
        return 0;
    } catch (const EAccessDenied& e) {
        args[2] = e.message();
        return 1;
    } catch (const EDatabaseError& e) {
        args[2] = e.message();
        return 1;
    } catch (const EConvertError& e) {
        args[2] = e.message();
        return 1;
    }
}

QVariant generarRmtMethod(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 1);
    const QVariantList in = arrayArg(args[0]);
    // A null or single plain argument ends here as well, since arrayArg() makes it a list of 0 or
    // 1 elements.
    if (in.size() < 3)
        throw EDatabaseError(QStringLiteral("GenerarRMT needs company, table and column"));
    bool ok = false;
    const int company = in[0].toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("GenerarRMT needs a company number"));
    return SuiteMethods::generarRmt(ctx, company, in[1].toString(), in[2].toString());
}

QVariant diviPol(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 3);
    const QVariantList in = arrayArg(args[0]);
    try {
        const QStringList names = SuiteMethods::divisionNames(ctx.core.database(), in);
        args[1] = QVariantList(names.cbegin(), names.cend());
        args[2] = QString();
        return 0;
    } catch (const Exception& e) {
        // Four empty names keep the answer the same length as a successful one, for clients that
        // read it by position.
        args[1] = QVariantList{QString(), QString(), QString(), QString()};
        args[2] = e.message();
        return 1;
    }
}

QVariant buscarPathProgramaArreglo(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 5);
    // The second argument carries the user's password: it is neither logged nor used (the
    // session already says who calls), nor sent back with the answer.
    args[1] = QString();
    const QString user = args[3].toString().trimmed();
    if (!user.isEmpty() && user.compare(ctx.session->user, Qt::CaseInsensitive) != 0)
        throw EAccessDenied(QStringLiteral("The user does not match the session"));
    QString list;
    // The codes are joined with commas and split again, so an array, one comma-separated text or a
    // mix all work: {"AAA", "BBB,CCC"} gives three codes.
    for (const QVariant& v : arrayArg(args[0]))
        list += (list.isEmpty() ? QString() : QStringLiteral(",")) + v.toString();
    QStringList locations;
    for (QString code : list.split(u',', Qt::SkipEmptyParts)) {
        code = code.trimmed();
        code.remove(u'"');
        // Trimmed a second time because removing the quotes can expose blanks that were inside
        // them.
        code = code.trimmed();
        // Blank codes are dropped, but an unknown program still adds an empty entry: for AAA
        // unknown and BBB known the answer is ",modules/libBBB.so".
        if (!code.isEmpty())
            locations << SuiteMethods::programLocation(ctx.core.database(), code);
    }
    args[4] = QVariantList{locations.join(u',')};
    return 0;
}

// The mailbox of the session's own user, for the mail it sends: display name, address
// (also the SMTP login) and password. It takes no user: a session reads its own mailbox
// and no other, and the password is neither logged nor readable by client statements.
QVariant buscarBuzonCorreo(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 1);
    QSqlDatabase db = ctx.core.database().connection();
    QSqlQuery q = SqlBinder::run(db, QStringLiteral("SELECT NOM_USUA, USU_MBOX, PAS_MBOX FROM GN_USUAR WHERE UPPER(COD_USUA) = ?"),
                                 {ctx.session->user.trimmed().toUpper()});
    // Three empty texts are the answer when the user has no row, so the client finds the same
    // shape either way.
    QVariantList out{QString(), QString(), QString()};
    if (q.next())
        out = {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
    args[0] = out;
    return 0;
}

QVariant generic(MethodContext& ctx, QVariantList& args)
{
    padArgs(args, 2);
    QVariantList out;
    // The function's own return code becomes the method's result. args[1] is filled only if
    // dispatch() returns normally.
    const int rc = ctx.core.functions().dispatch(ctx, arrayArg(args[0]), out);
    args[1] = out;
    return rc;
}

} // namespace

// Several handlers dereference ctx.session without a check, so a session must be set before they
// run; setAppserver, registered with false, does not read it. Every name added here also has a row
// in the method rules of WriteRights; keep the two in step.
void SuiteMethods::install(MethodRegistry& r)
{
    r.add(QStringLiteral("ProgramLogin"), LoginService::programLogin, false);
    r.add(QStringLiteral("Set_Appserver"), setAppserver, false);
    r.add(QStringLiteral("AsignaEmpresa"), asignaEmpresa);
    r.add(QStringLiteral("BuscarFechaServidor"), buscarFechaServidor);
    r.add(QStringLiteral("ActualizarSalidas"), actualizarSalidas);
    r.add(QStringLiteral("EjecutarSQL"), ejecutarSql);
    r.add(QStringLiteral("GenerarRMT"), generarRmtMethod);
    r.add(QStringLiteral("DiviPol"), diviPol);
    r.add(QStringLiteral("BuscarPathProgramaArreglo"), buscarPathProgramaArreglo);
    r.add(QStringLiteral("Generic"), generic);
    r.add(QStringLiteral("BuscarBuzonCorreo"), buscarBuzonCorreo);
}

int SuiteMethods::generarRmt(MethodContext& ctx, int company, const QString& tableName, const QString& columnName)
{
    Database& database = ctx.core.database();
    const SchemaDescription& schema = SchemaDescription::standard();
    const TableDesc* table = schema.table(tableName.trimmed());
    // A private table gets the same answer as one that doesn't exist, so the reply doesn't reveal
    // it.
    if (!table || schema.isPrivateTable(table->name))
        throw EDatabaseError(QStringLiteral("Unknown table %1").arg(tableName));
    const ColumnDesc* column = table->column(columnName.trimmed());
    if (!column || !isIntegerType(column->type))
        throw EDatabaseError(QStringLiteral("Table %1 has no numeric column %2").arg(table->name, columnName));
    if (!table->column(u"COD_EMPR"))
        throw EDatabaseError(QStringLiteral("Table %1 is not numbered per company").arg(table->name));
    // A number is drawn to insert a row with it, in one of the session's companies.
    if (ctx.session) {
        // The rights are those of an INSERT, checked before the write transaction opens, so a
        // refused call draws no number.
        ctx.core.requireCompany(*ctx.session, company);
        ctx.core.checkStatementRights(*ctx.session, QStringLiteral("INSERT"), table->name, company);
    }
    QSqlDatabase db = database.connection();
    SqlTransactionGuard tx(db, database.dialect().beginWriteSql());
    // The names passed on are the schema's own spelling, not the caller's text. The number is
    // committed before the caller inserts its row, so a later failed insert leaves that number
    // unused.
    const int n = RunningNumbers(db).nextForCompany(company, table->name, column->name);
    tx.commit();
    return n;
}

QStringList SuiteMethods::divisionNames(Database& database, const QVariantList& codes)
{
    // Missing, null or empty codes stay 0, and codes after the fourth are ignored.
    int c[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < codes.size(); ++i)
        c[i] = var::isNullOrEmpty(codes[i]) ? 0 : codes[i].toInt();
    QSqlDatabase db = database.connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The outer SELECT has no FROM, so it returns one row even when nothing matches; an unknown
    // code shows up as a null column, and having no row at all is treated as an error.
    q.prepare(QStringLiteral(
        "SELECT (SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = ?),"
        " (SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = ? AND COD_DPTO = ? AND COD_MPIO = 0 AND COD_LOCA = 0),"
        " (SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = ? AND COD_DPTO = ? AND COD_MPIO = ? AND COD_LOCA = 0),"
        " (SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = ? AND COD_DPTO = ? AND COD_MPIO = ? AND COD_LOCA = ?)"));
    // Each level repeats the codes above it, giving 1 + 2 + 3 + 4 = 10 placeholders. Codes {1, 5,
    // 3, 7} bind as 1, then 1 5, then 1 5 3, then 1 5 3 7. Changing the SQL means changing this
    // order and the loop's 10.
    const int values[] = {c[0], c[0], c[1], c[0], c[1], c[2], c[0], c[1], c[2], c[3]};
    for (int i = 0; i < 10; ++i)
        q.bindValue(i, values[i]);
    if (!q.exec() || !q.next())
        throw EDatabaseError(q.lastError().text());
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        // A level without code has no name, whatever the levels below say.
        bool known = true;
        // With codes {1, 5, 0, 7} the first two levels keep their names; the third and the fourth
        // are empty, because both depend on the 0.
        for (int j = 0; j <= i; ++j)
            known = known && c[j] != 0;
        names << (known ? q.value(i).toString().trimmed() : QString());
    }
    return names;
}

QString SuiteMethods::programLocation(Database& database, const QString& program)
{
    // Only 1 to 8 letters, digits or underscores reach the query; other input is answered as an
    // unknown program.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,8}$"));
    if (!plain.match(program).hasMatch())
        return {};
    QSqlDatabase db = database.connection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COD_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = UPPER(?)"));
    q.addBindValue(program);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    if (!q.next())
        return {};
    // The path uses the spelling stored in the table, not the one asked for, because the lookup
    // ignores case but file names may not: "knmcontr" gives libKNmContr.so if the row says
    // KNmContr.
    return QStringLiteral("modules/lib%1.so").arg(q.value(0).toString().trimmed());
}

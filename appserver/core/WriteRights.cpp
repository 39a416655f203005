#include "appserver/core/WriteRights.h"

#include <QCoreApplication>

namespace {

using Need = WriteRights::Need;
constexpr Need E = Need::Edit;
constexpr Need I = Need::Insert;
constexpr Need D = Need::Delete;
constexpr Need C = Need::Consult;
constexpr Need F = Need::Framework;
constexpr Need X = Need::Never;
constexpr Need O = Need::Own;

QVector<WriteRights::Rule> buildRules()
{
    auto r = [](const char* table, Need insert, Need modify, Need remove) {
        return WriteRights::Rule{QString(), QLatin1String(table), insert, modify, remove};
    };
    auto course = [](const char* table, Need insert, Need modify, Need remove) {
        return WriteRights::Rule{QStringLiteral("KBiZelcu"), QLatin1String(table), insert, modify, remove, C};
    };
    return {
        // The course records program: the record, its profile rows, its loaded files, and
        // its attachments, which follow the record's rights as the attachment button does.
        course("BI_ZELCU", I, E, D),
        course("BI_DTPNF", I, E, D),
        course("SL_ARCON", I, E, D),
        course("GN_RADJU", I, I, D),
        course("GN_ADJUN", I, I, D),
        course("GN_ADFIL", I, I, D),
        // The audit trail and the flag log: written for every session, never rewritten. The
        // process and error logs are also cleared by the process that wrote them (the
        // general services' LimpiarLogErrores), within the session's companies.
        r("GN_LOGBO", F, X, X),
        r("GN_DLOGE", F, F, F),
        r("GN_DLOGF", F, F, X),
        r("GN_LOGPR", F, F, F),
        // Notes, their mail rows and their files: written by the note's author only.
        r("GN_NOTAS", O, O, O),
        r("GN_CONOT", O, O, O),
        r("GN_NFILE", O, O, O),
        // Saved definitions of the program's tools, shared by its users.
        r("GN_CWORD", F, F, F),
        r("GN_DREPO", F, F, F),
        r("GN_DGRAF", F, F, F),
        // Suite parameters: folders, mail, services. Read by the forms, written by no session;
        // listed so a refusal says why.
        r("SL_PARSL", X, X, X),
        r("GN_PAZOL", X, X, X),
        r("GN_WEBSE", X, X, X),
    };
}

QVector<WriteRights::Ownership> buildOwnership()
{
    const QStringList note{QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA")};
    const QString notes = QStringLiteral("GN_NOTAS");
    const QString author = QStringLiteral("USU_NOTA");
    return {{notes, notes, note, author}, {QStringLiteral("GN_NFILE"), notes, note, author}, {QStringLiteral("GN_CONOT"), notes, note, author}};
}

QVector<WriteRights::PathRule> buildPathRules()
{
    auto p = [](const char* table, const char* column, WriteRights::PathKind kind) {
        return WriteRights::PathRule{QLatin1String(table), QLatin1String(column), kind};
    };
    using K = WriteRights::PathKind;
    return {
        // The stored name of a course file, inside the company's file folder: clients
        // delete and replace the file of that name there.
        p("SL_ARCON", "NOM_ARCH", K::FileName),
        // A note's file, opened by every reader of the note and attached to its mail.
        p("GN_NFILE", "RUT_FILE", K::Path),
        // A saved merge's template (opened) and data file (written by whoever runs it).
        p("GN_CWORD", "RUT_PLAN", K::Path),
        p("GN_CWORD", "RUT_DATA", K::Path),
    };
}

using M = WriteRights::MethodCheck;

QVector<WriteRights::MethodRule> buildMethodRules()
{
    auto m = [](const char* name, M check) { return WriteRights::MethodRule{QLatin1String(name), check}; };
    return {
        m("ProgramLogin", M::Login),
        m("Set_Appserver", M::Login),
        m("AsignaEmpresa", M::Company),
        m("BuscarFechaServidor", M::Session),
        m("ActualizarSalidas", M::Session),
        m("EjecutarSQL", M::Statement),
        m("GenerarRMT", M::Number),
        m("DiviPol", M::Session),
        m("BuscarPathProgramaArreglo", M::Session),
        m("BuscarBuzonCorreo", M::Session),
        m("Generic", M::Functions),
        m("Generic:GenerarRMT", M::Number),
        m("Generic:BuscarFechaServidor", M::Session),
        m("Generic:DiviPol", M::Session),
        m("Generic:VersionServidor", M::Session),
    };
}

} // namespace

const WriteRights::Ownership* WriteRights::ownership(QStringView table)
{
    static const QVector<Ownership> all = buildOwnership();
    for (const Ownership& o : all)
        if (QStringView(o.table).compare(table, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

const QVector<WriteRights::PathRule>& WriteRights::pathRules()
{
    static const QVector<PathRule> r = buildPathRules();
    return r;
}

bool WriteRights::hasPathRules(QStringView table)
{
    for (const PathRule& r : pathRules())
        if (QStringView(r.table).compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString WriteRights::pathProblem(const PathRule& rule, const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return {};
    for (QChar c : v)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("control characters are not allowed");
    QString path = v;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'));
    if (rule.kind == PathKind::FileName) {
        if (parts.size() > 1 || v == QLatin1String(".") || v == QLatin1String(".."))
            return QStringLiteral("only a file name, without any folder, is allowed");
        return {};
    }
    if (parts.contains(QStringLiteral("..")))
        return QStringLiteral("'..' segments are not allowed");
    // A scheme ("file:", "http:") would make an address of it; "C:" is a drive.
    const int colon = path.indexOf(QLatin1Char(':'));
    if (colon > 1 && !path.left(colon).contains(QLatin1Char('/')))
        return QStringLiteral("only a file path, not an address, is allowed");
    static const char* const system[] = {"/etc", "/proc", "/sys", "/dev", "/boot", "/root", "/run",
                                         "/bin", "/sbin", "/lib", "/lib64", "/usr", "/var"};
    // "//etc" and "/./etc" are the same folder.
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty() && part != QLatin1String("."))
            kept << part;
    if (path.startsWith(QLatin1Char('/')) && !kept.isEmpty())
        for (const char* s : system)
            if (kept.first().compare(QLatin1String(s + 1), Qt::CaseInsensitive) == 0)
                return QStringLiteral("system folders (%1) are not allowed").arg(QLatin1String(s));
    return {};
}

const QVector<WriteRights::MethodRule>& WriteRights::methodRules()
{
    static const QVector<MethodRule> r = buildMethodRules();
    return r;
}

const WriteRights::MethodRule* WriteRights::method(QStringView name)
{
    for (const MethodRule& r : methodRules())
        if (QStringView(r.method).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

WriteRights::Need WriteRights::Rule::need(UpdateKind kind) const
{
    switch (kind) {
    case UpdateKind::Insert:
        return insert;
    case UpdateKind::Modify:
        return modify;
    case UpdateKind::Delete:
        return remove;
    }
    return Need::Never;
}

WriteRights::Need WriteRights::Rule::needOfStatement(const QString& keyword) const
{
    auto group = [](Need n, Need general) { return n == Need::Framework || n == Need::Never || n == Need::Own ? n : general; };
    if (keyword == QLatin1String("INSERT"))
        return insert;
    if (keyword == QLatin1String("UPDATE"))
        return group(modify, Need::UpdateGeneral);
    if (keyword == QLatin1String("DELETE"))
        return group(remove, Need::DeleteGeneral);
    return Need::Never;
}

const QVector<WriteRights::Rule>& WriteRights::rules()
{
    static const QVector<Rule> r = buildRules();
    return r;
}

const WriteRights::Rule* WriteRights::rule(QStringView table, QStringView program)
{
    for (const Rule& r : rules())
        if (QStringView(r.table).compare(table, Qt::CaseInsensitive) == 0
            && (r.program.isEmpty() || QStringView(r.program).compare(program, Qt::CaseInsensitive) == 0))
            return &r;
    return nullptr;
}

QString WriteRights::effective(const QString& userType, const QString& letters)
{
    auto f = [&](int i) { return letters.size() > i && letters[i].toUpper() == u'S' ? u'S' : u'N'; };
    QString p(9, u'N');
    const QString type = userType.trimmed().toUpper();
    if (type == QLatin1String("A")) {
        p[3] = p[4] = u'S';
        return p;
    }
    for (int i = 0; i < 9; ++i)
        p[i] = type == QLatin1String("D") && i < 5 ? QChar(u'S') : QChar(f(i));
    if (p[3] == u'N')
        p[0] = p[4] = u'N';
    return p;
}

bool WriteRights::grants(const QString& effectiveLetters, Need need)
{
    switch (need) {
    case Need::Framework:
    case Need::Own: // granted to every session, for its own rows only
        return true;
    case Need::Never:
        return false;
    default:
        return effectiveLetters.size() > int(need) && effectiveLetters[int(need)] == u'S';
    }
}

QString WriteRights::nameOf(Need need)
{
    switch (need) {
    case Need::Consult:
        return QStringLiteral("consult");
    case Need::Edit:
        return QCoreApplication::translate("WriteRights", "edit");
    case Need::Insert:
        return QCoreApplication::translate("WriteRights", "insert");
    case Need::Delete:
        return QCoreApplication::translate("WriteRights", "delete");
    case Need::UpdateGeneral:
        return QCoreApplication::translate("WriteRights", "update general");
    case Need::DeleteGeneral:
        return QCoreApplication::translate("WriteRights", "delete general");
    default:
        return QString();
    }
}

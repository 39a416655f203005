/*
 * Answers lookups between class identifiers and program identifiers from a fixed table of two
 * servers. The searches are linear, and an unknown key gives an empty result instead of an
 * exception.
 */
#include "data/ServerRegistry.h"

#include "session/ServerIdentity.h"

#include <array>

namespace {

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Built on the first call and shared afterwards, so the references stay valid until the program
// ends.
const std::array<ServerRegistry::Entry, 2>& entries()
{
    static const std::array<ServerRegistry::Entry, 2> known{{
        {QUuid::fromString(text(serveridentity::kServerGuid)), text(serveridentity::kServerName),
         ServerRegistry::Kind::RemoteDataModule, QString()},
        {QUuid::fromString(text(serveridentity::kServerGuidNet)), text(serveridentity::kServerNameNet),
         ServerRegistry::Kind::LocalComponent, text(serveridentity::kPublicKeyToken)},
    }};
    return known;
}

} // namespace

QString ServerRegistry::progIdOf(const QUuid& classId)
{
    // A null identifier means no class, so it must not be compared with the table.
    if (classId.isNull())
        return {};
    for (const Entry& e : entries())
        if (e.classId == classId)
            return e.progId;
    return {};
}

QUuid ServerRegistry::classIdOf(const QString& progId)
{
    const QString name = progId.trimmed();
    for (const Entry& e : entries())
        if (e.progId.compare(name, Qt::CaseInsensitive) == 0)
            return e.classId;
    return {};
}

ServerRegistry::Entry ServerRegistry::find(const QUuid& classId, const QString& progId)
{
    if (!classId.isNull())
        for (const Entry& e : entries())
            if (e.classId == classId)
                return e;
    // The name is tried when the identifier is null or not in the table. The second call finds the
    // identifier just taken from the table, so the recursion ends after one step.
    const QUuid byName = classIdOf(progId);
    if (!byName.isNull())
        return find(byName, QString());
    return {};
}

QString ServerRegistry::toRegistryForm(const QUuid& classId)
{
    return classId.toString(QUuid::WithBraces).toUpper();
}

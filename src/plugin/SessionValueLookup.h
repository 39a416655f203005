#pragma once
// The session values a host may read by name through HwSessionValueW: the texts the load
// call stored and the ones the program derived. The passwords are left out.
#include <QString>
#include <QStringList>

#include <optional>

class TSessionContext;

class SessionValueLookup {
public:
    // The value's text; nothing for a name that is not in the table (names match exactly).
    static std::optional<QString> value(const TSessionContext& session, const QString& name);
    static QStringList names();
};

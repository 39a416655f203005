#pragma once
// The attachment button's identifier write-back, recognised among client statements: after
// the first file of a record goes to the document service, the client stores the group
// identifier the service gave in that one record with
//
//     UPDATE <table> SET ADJ_GUID = :P_ADJ_GUID, ACT_USUA = :P_ACT_USUA, ACT_HORA = :P_ACT_HORA,
//            ACT_ESTA = :P_ACT_ESTA WHERE <key column> = :P_<key column> AND ...
//
// (one condition per key column of the table, each once, nothing else). Adding files is what
// asks for it, so it is granted under the right to add attachments, not under the group
// update letter; and it only ever fills an empty identifier: the server runs it with
// "AND ADJ_GUID IS NULL", so one record's group can never be pointed at another's.
#include <QString>

struct TableDesc;

namespace IdentifierWriteBack {

// True when the statement is exactly that write-back for the table (which must have
// ADJ_GUID and a key).
bool matches(const QString& sql, const TableDesc& table);
// The statement as the server runs it: only a record whose identifier is still empty.
QString guarded(const QString& sql);

} // namespace IdentifierWriteBack

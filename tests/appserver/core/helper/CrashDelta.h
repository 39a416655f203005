#pragma once
// The delta the crash test applies, built alike by the test and by its helper process:
// `count` new course records of company 1 (numbers assigned by the server).
#include "platform/db/DataPacket.h"

#include <QDate>

inline Delta crashDelta(int count)
{
    Delta d;
    auto field = [&](const char* name, FieldType t, bool key = false) {
        FieldDef f;
        f.name = QLatin1String(name);
        f.type = t;
        if (key)
            f.providerFlags |= ProviderFlag::InKey;
        d.fields << f;
    };
    field("COD_EMPR", FieldType::Smallint, true);
    field("RMT_ZELC", FieldType::Integer, true);
    field("COD_EMPL", FieldType::Float, true);
    field("MOD_ACAD", FieldType::String);
    field("FEC_INIC", FieldType::DateTime);
    field("NOM_INST", FieldType::String);
    for (int i = 0; i < count; ++i) {
        DeltaRow r;
        r.kind = UpdateKind::Insert;
        r.newValues = {1, 0, 1000000.0 + i, QStringLiteral("01"), QDateTime(QDate(2023, 5, 1 + i % 28), QTime(8, 0)),
                       QStringLiteral("Instituto de prueba %1").arg(i)};
        d.rows << r;
    }
    return d;
}

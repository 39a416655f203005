#pragma once
// Deltas of new course records (numbers assigned by the server), built alike by the tests and
// by the crash test's helper process.
#include "platform/db/DataPacket.h"

#include <QDate>
#include <QString>

// `count` new course records of a company, for employees numbered from firstEmployee, each at
// an institution named "<institution> <i>".
inline Delta courseRecordInserts(int count, int company, double firstEmployee, const QString& institution)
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
        r.newValues = {company, 0, firstEmployee + i, QStringLiteral("01"), QDateTime(QDate(2023, 5, 1 + i % 28), QTime(8, 0)),
                       QStringLiteral("%1 %2").arg(institution).arg(i)};
        d.rows << r;
    }
    return d;
}

// The delta the crash test applies: `count` new course records of company 1.
inline Delta crashDelta(int count)
{
    return courseRecordInserts(count, 1, 1000000.0, QStringLiteral("Instituto de prueba"));
}

#pragma once
// Datasets for the export tests: in-memory client datasets built from field definitions
// and rows, as a provider would serve them.
#include "platform/db/DataPacket.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"

#include <QVariantList>

#include <functional>
#include <memory>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace exporttest {

// before runs on the dataset before it opens (persistent fields, calculated ones).
inline std::unique_ptr<TClientDataSet> dataSet(const QString& name, const FieldDefs& defs,
                                               const QList<QVariantList>& rows,
                                               const std::function<void(TClientDataSet&)>& before = {})
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setName(name);
    if (before)
        before(*ds);
    DataPacket packet;
    packet.rows = RowStore(defs);
    for (const QVariantList& values : rows) {
        const int r = packet.rows.appendRow();
        for (int c = 0; c < values.size(); ++c)
            if (!values[c].isNull())
                packet.rows.setValue(r, c, values[c]);
    }
    ds->loadPacket(std::move(packet));
    return ds;
}

// The session's separators for a test's lifetime.
class SeparatorsScope {
public:
    SeparatorsScope(QChar decimal, QChar thousands, int currencyDecimals = 2) : m_saved(FormatSettings::current())
    {
        FormatSettings fs = m_saved;
        fs.decimalSeparator = decimal;
        fs.thousandSeparator = thousands;
        fs.currencyDecimals = currencyDecimals;
        FormatSettings::setCurrent(fs);
    }
    ~SeparatorsScope() { FormatSettings::setCurrent(m_saved); }
    SeparatorsScope(const SeparatorsScope&) = delete;
    SeparatorsScope& operator=(const SeparatorsScope&) = delete;

private:
    FormatSettings m_saved;
};

} // namespace exporttest

/*
 * Supplies report rows from a live dataset or from lists in memory, and turns raw values into
 * printed text. A walk runs open, first, then value or displayText with next, until eof. The
 * dataset source moves the dataset's own cursor, so it notes the row at construction and goes back
 * to it on destruction. The in-memory source keeps its own position and gets its printed text from
 * formatReportValue through the base class.
 */
#include "reports/ReportDataSource.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace reports {

bool ReportDataSource::hasField(const QString& field) const
{
    return fieldNames().contains(field, Qt::CaseInsensitive);
}

QString ReportDataSource::displayText(const QString& field) const
{
    return formatReportValue(value(field));
}

QString formatReportValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Ruled out before the cast below, because converting NaN or infinity to an integer is
        // undefined.
        if (std::isnan(d) || std::isinf(d))
            return {};
        // Whole numbers print without exponent, so 1500.0 gives "1500". Below 1e15 a double holds
        // whole numbers exactly and they fit a qint64.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints "0.3".
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Midnight counts as no time of day, so only the date prints; 00:00:01 already adds the
        // time.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                         : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QByteArray: return {};
    default: return value.toString();
    }
}

TDataSetSource::TDataSetSource(TDataSet* dataSet) : m_dataSet(dataSet)
{
    // A dataset that is still closed has no row to return to, so the mark stays -1 and the
    // destructor leaves the cursor alone.
    if (m_dataSet && m_dataSet->active())
        m_startRecNo = m_dataSet->recNo();
}

TDataSetSource::~TDataSetSource()
{
    if (!m_dataSet)
        return;
    // The dataset may have been closed or have fewer rows by now. The move comes before the
    // controls are enabled, so they don't follow it.
    if (m_dataSet->active() && m_startRecNo > 0 && m_startRecNo <= m_dataSet->recordCount())
        m_dataSet->setRecNo(m_startRecNo);
    if (m_frozen)
        m_dataSet->enableControls();
}

QStringList TDataSetSource::fieldNames() const
{
    QStringList out;
    if (m_dataSet)
        for (const TField* f : m_dataSet->fields())
            out << f->fieldName();
    return out;
}

bool TDataSetSource::hasField(const QString& field) const
{
    return m_dataSet && m_dataSet->findField(field);
}

QString TDataSetSource::fieldLabel(const QString& field) const
{
    const TField* f = m_dataSet ? m_dataSet->findField(field) : nullptr;
    return f ? f->displayLabel() : field;
}

void TDataSetSource::open()
{
    if (m_dataSet && !m_dataSet->active())
        m_dataSet->open();
}

void TDataSetSource::first()
{
    if (!m_dataSet)
        return;
    // A second walk calls first() again; the flag keeps one disable matched to the one enable in
    // the destructor.
    if (!m_frozen) {
        m_dataSet->disableControls();
        m_frozen = true;
    }
    m_dataSet->first();
}

void TDataSetSource::next()
{
    if (m_dataSet)
        m_dataSet->next();
}

bool TDataSetSource::eof() const
{
    // A missing or closed dataset counts as finished, so a loop over it ends at once.
    return !m_dataSet || !m_dataSet->active() || m_dataSet->eof();
}

int TDataSetSource::recordCount() const
{
    if (!m_dataSet || !m_dataSet->active())
        return 0;
    return m_dataSet->moreToFetch() ? -1 : m_dataSet->recordCount();
}

QVariant TDataSetSource::value(const QString& field) const
{
    const TField* f = m_dataSet ? m_dataSet->findField(field) : nullptr;
    return f ? f->value() : QVariant();
}

QString TDataSetSource::displayText(const QString& field) const
{
    const TField* f = m_dataSet ? m_dataSet->findField(field) : nullptr;
    return f ? f->displayText() : QString();
}

RowsSource::RowsSource(QStringList fields, QVector<QVariantList> rows) : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int RowsSource::indexOf(const QString& field) const
{
    // With duplicate field names the first one wins.
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString RowsSource::fieldLabel(const QString& field) const
{
    const int i = indexOf(field);
    return i >= 0 && i < m_labels.size() ? m_labels.at(i) : field;
}

QVariant RowsSource::value(const QString& field) const
{
    const int i = indexOf(field);
    // next() moves on without a limit, so reading past the last row yields an invalid value; so
    // does a row shorter than the field list.
    if (i < 0 || m_pos >= m_rows.size())
        return {};
    const QVariantList& row = m_rows.at(m_pos);
    return i < row.size() ? row.at(i) : QVariant();
}

}  // namespace reports

/*
 * Runs a calendar window from a button and hands the chosen date to a bound field, to the button's
 * own text, or to both. pick drives the sequence: it makes sure a date format exists, opens the
 * calendar on startText, stores the result, writes the field and then calls OnClick. Dates travel
 * as text throughout, so they depend on the shared format settings.
 */
#include "components/TKsFecha.h"

#include "calendar/TTarvelDate.h"
#include "platform/core/Clock.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"

namespace {

// A workstation without a short date format gets the suite's usual one.
const FormatSettings& ensureDateFormat()
{
    // The default is stored in the shared settings, so other code that reads them sees it too.
    if (FormatSettings::current().dateFormat.trimmed().isEmpty()) {
        FormatSettings fs = FormatSettings::current();
        fs.dateFormat = QStringLiteral("dd/MM/yyyy");
        FormatSettings::setCurrent(fs);
    }
    return FormatSettings::current();
}

} // namespace

TKsFecha::TKsFecha(QWidget* parent) : TSpeedButton(parent)
{
    setObjectName(QStringLiteral("KsFecha"));
    setFlat(true);
    resize(28, 28);
    loadGlyph(QStringLiteral("Fecha"), 2);
    setHint(QStringLiteral("Fecha"));
    // Reached with Tab after its box (Space clicks it), unlike the tool bar's buttons.
    setFocusPolicy(Qt::TabFocus);
    // The choice comes before OnClick: the speed button's own call of OnClick is replaced
    // by pick(), which calls it last.
    disconnect(this, &QAbstractButton::clicked, this, nullptr);
    connect(this, &QAbstractButton::clicked, this, &TKsFecha::pick);
}

TKsFecha::~TKsFecha() = default;

QString TKsFecha::unknownText() { return TTarvelDate::unknownText(); }

QString TKsFecha::startText() const
{
    QString text;
    // With a data source the stored text is ignored: an unbound or empty field starts the calendar
    // at today.
    if (dataSource()) {
        if (const TField* f = field())
            text = f->displayText();
    } else {
        text = m_fecha;
    }
    if (text.trimmed().isEmpty() || text == unknownText())
        text = FormatSettings::current().formatDate(Clock::today());
    return text;
}

void TKsFecha::pick()
{
    try {
        // Must come before startText, which may format today's date with these settings.
        ensureDateFormat();
        QString chosen;
        {
            // The inner block destroys the calendar before the field is written and OnClick runs.
            TTarvelDate calendar(parentWidget() ? window() : nullptr);
            calendar.setStartText(startText());
            ModalRunner::run(&calendar);
            chosen = calendar.resultText();
        }
        // Stored before the write, so the button holds the new text even if the field rejects it.
        m_fecha = chosen;
        // A cancelled choice leaves the field alone, but OnClick still runs.
        if (dataSource() && chosen != unknownText())
            writeField(chosen);
        if (OnClick)
            OnClick();
    } catch (...) {
        UiErrors::reportCurrent();
    }
}

void TKsFecha::writeField(const QString& text)
{
    TDataSource* source = dataSource();
    TDataSet* ds = m_link.dataSet();
    TField* f = field();
    if (!source || !ds || !f)
        return;
    if (source->autoEdit()) {
        ds->edit();
        // The record is not posted here; the change stays pending in the dataset.
        f->setText(text);
    } else if (ds->state() == TDataSetState::Insert) {
        f->setText(text);
    }
}

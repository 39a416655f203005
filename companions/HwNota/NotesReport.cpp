/*
 * Turns the rows of an open notes statement into one HTML page. html() walks the rows and wraps
 * each in a NoteRow, which reads columns by name and yields trimmed text or formatted dates. Small
 * helpers then turn these into table rows and readable words. Database text is escaped on its way
 * into the markup, so new fields must be escaped too.
 */
#include "companions/HwNota/NotesReport.h"

#include "companions/CompanionData/CompanionStatement.h"

#include <QDateTime>
#include <QLocale>

namespace {

// One note of the statement, its columns read by name.
class NoteRow {
public:
    // Keeps only a reference, so the statement must outlive the object.
    NoteRow(const CompanionStatement& notes, int row) : m_notes(notes), m_row(row) {}

    // Trimming lets padded codes match: "S " compares equal to "S" in the tests below.
    QString text(const char* field) const { return value(field).toString().trimmed(); }

    // In the suite's default date and time formats; the time is left out at midnight.
    QString dateText(const char* field) const
    {
        const QVariant v = value(field);
        // A plain date gets midnight as its time, so it takes the same path as a date with time
        // and prints without one.
        const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        if (!dt.isValid())
            return QString();
        // The C locale keeps the output independent of the user's regional settings.
        const QLocale c = QLocale::c();
        if (dt.time() == QTime(0, 0))
            return c.toString(dt.date(), QStringLiteral("dd/MM/yyyy"));
        return c.toString(dt, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }

private:
    QVariant value(const char* field) const
    {
        return m_notes.value(m_row, m_notes.fieldIndex(QLatin1String(field)));
    }

    const CompanionStatement& m_notes;
    int m_row;
};

// Escapes both arguments, so callers pass plain text.
QString row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

// Only an exact "S" is yes. An empty flag or a lower-case "s" gives "No".
QString yesNo(const QString& flag)
{
    return flag == QLatin1String("S") ? QStringLiteral("Sí") : QStringLiteral("No");
}

} // namespace

// An unknown code is returned unchanged, so "3" prints as "3".
QString NotesReport::priorityText(const QString& code)
{
    if (code == QLatin1String("0"))
        return QStringLiteral("Alta");
    if (code == QLatin1String("1"))
        return QStringLiteral("Media");
    if (code == QLatin1String("2"))
        return QStringLiteral("Baja");
    return code;
}

// Returns plain text. html() escapes it when it builds the page.
QString NotesReport::title(const QString& formName, const QString& fieldName, const QString& fieldValue)
{
    if (fieldName.trimmed().isEmpty())
        return formName;
    return QStringLiteral("%1 - %2: %3").arg(formName, fieldName, fieldValue);
}

QString NotesReport::html(const CompanionStatement& notes, const QString& title)
{
    QString out = QStringLiteral("<html><body><h2>Notas</h2><p>%1</p>").arg(title.toHtmlEscaped());
    if (notes.rowCount() == 0)
        out += QStringLiteral("<p>No hay notas.</p>");
    for (int i = 0; i < notes.rowCount(); ++i) {
        const NoteRow note(notes, i);
        // Both texts go into one arg() call, so a "%2" inside a note number is not replaced by the
        // topic.
        out += QStringLiteral("<hr/><h3>%1. %2</h3><table cellspacing=\"2\">")
                   .arg(note.text("RMT_NOTA").toHtmlEscaped(), note.text("TEM_NOTA").toHtmlEscaped());
        out += row(QStringLiteral("Fecha Nota"), note.dateText("FEC_NOTA"));
        out += row(QStringLiteral("Usuario"), note.text("USU_NOTA"));
        out += row(QStringLiteral("Tipo"),
                   note.text("TIP_ALER") == QLatin1String("G") ? QStringLiteral("Genérica") : QStringLiteral("Usuario"));
        // The three alert rows appear only for notes flagged as alerts.
        if (note.text("ALE_NOTA") == QLatin1String("S")) {
            out += row(QStringLiteral("Fecha Alerta"), note.dateText("FEC_ALER"));
            out += row(QStringLiteral("Prioridad Alerta"), priorityText(note.text("PRI_ALER")));
            out += row(QStringLiteral("Cumplio Alerta"), yesNo(note.text("CUM_ALER")));
        }
        out += QStringLiteral("</table>");
        for (const char* line : {"DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"}) {
            const QString t = note.text(line);
            if (!t.isEmpty())
                out += QStringLiteral("<p>%1</p>").arg(t.toHtmlEscaped());
        }
        const QString memo = note.text("LIT_NOTA");
        // Escaping must come first, or the inserted line breaks would be escaped as well.
        if (!memo.isEmpty())
            out += QStringLiteral("<p>%1</p>").arg(memo.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
    }
    out += QStringLiteral("</body></html>");
    return out;
}

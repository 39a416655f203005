/*
 * Turns a table of rows into mail: it picks the column that holds addresses, fills {NAME} marks,
 * writes the rows as CSV and builds the messages of one sending. These meet in plan(), which makes
 * either one message for everybody or one per row, taking texts from fill() and attachments from
 * csv(). The methods only read fields, rows and textFields, which must line up by column index.
 */
#include "companions/HwCorreo/ComposerRows.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QRegularExpression& placeholderPattern()
{
    // Only ASCII letters, digits and underscores match, and not a digit first, so {2A} stays
    // ordinary text.
    static const QRegularExpression p(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    return p;
}

QString csvCell(QString v, bool text)
{
    // The apostrophe goes in before the quoting test, so both can apply: the text =A1,B first
    // becomes '=A1,B and then gets quotes for its comma. In a column that is not text, -5 stays a
    // number.
    if (text && !v.isEmpty() && (v[0] == u'=' || v[0] == u'+' || v[0] == u'-' || v[0] == u'@'))
        v.prepend(u'\'');
    // The semicolon is quoted too, because spreadsheets in some locales split columns on it.
    if (v.contains(u',') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r') || v.contains(u';'))
        return u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return v;
}

} // namespace

int ComposerRows::guessMailField() const
{
    static const QRegularExpression byName(QStringLiteral("MAIL|MBOX|CORREO"), QRegularExpression::CaseInsensitiveOption);
    // A matching name in any column wins over values, so the rows are looked at only when no name
    // fits.
    for (int f = 0; f < fields.size(); ++f)
        if (byName.match(fields[f]).hasMatch())
            return f;
    // Tests the first address of each cell, in at most 20 rows per column.
    for (int f = 0; f < fields.size(); ++f)
        for (int r = 0; r < std::min<qsizetype>(rows.size(), 20); ++r)
            if (MailMessage::isPlainAddress(MailMessage::splitAddresses(rows[r].value(f)).value(0)))
                return f;
    return -1;
}

QString ComposerRows::fill(const QString& text, int row) const
{
    QString out;
    qsizetype at = 0;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Text is copied piece by piece from the original, so a value that itself contains {NAME}
        // is not expanded again.
        out += text.mid(at, m.capturedStart() - at);
        int f = -1;
        for (int i = 0; i < fields.size() && f < 0; ++i)
            if (fields[i].compare(m.captured(1), Qt::CaseInsensitive) == 0)
                f = i;
        // With an unknown name or a row out of range the mark stays as typed.
        out += f >= 0 && row >= 0 && row < rows.size() ? rows[row].value(f).trimmed() : m.captured(0);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

QStringList ComposerRows::placeholders(const QString& text) const
{
    QStringList names;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (fields.contains(name, Qt::CaseInsensitive) && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QByteArray ComposerRows::csv(int onlyRow) const
{
    QString out;
    QStringList header;
    for (const QString& f : fields)
        header << csvCell(f, true);
    out += header.join(u',') + QStringLiteral("\r\n");
    for (int r = 0; r < rows.size(); ++r) {
        if (onlyRow >= 0 && r != onlyRow)
            continue;
        QStringList cells;
        // A column without an entry in textFields counts as text and so gets the formula guard.
        for (int f = 0; f < fields.size(); ++f)
            cells << csvCell(rows[r].value(f), textFields.value(f, true));
        out += cells.join(u',') + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

ComposerRows::Plan ComposerRows::plan(const Choice& c) const
{
    Plan p;
    const QStringList typed = MailMessage::splitAddresses(c.typed);
    auto base = [&] {
        MailMessage m;
        m.fromAddress = c.fromAddress;
        m.fromName = c.fromName;
        return m;
    };
    if (!c.perRow) {
        const QStringList used = placeholders(c.subject) + placeholders(c.body);
        if (!used.isEmpty()) {
            // The separator closes and reopens the braces: A and B read {A}, {B}.
            p.problems << QStringLiteral("Los campos {%1} se llenan solo con un correo por registro").arg(used.join(QStringLiteral("}, {")));
            return p;
        }
        MailMessage m = base();
        QSet<QString> seen;
        const QStringList from = c.mailField >= 0 ? QStringList() : typed;
        // Addresses are compared in lower case, but the first spelling found is the one kept, in
        // order of appearance.
        for (const QString& a : from)
            if (!seen.contains(a.toLower()))
                seen.insert(a.toLower()), m.to << a;
        if (c.mailField >= 0)
            for (const QStringList& row : rows)
                for (const QString& a : MailMessage::splitAddresses(row.value(c.mailField)))
                    if (!seen.contains(a.toLower()))
                        seen.insert(a.toLower()), m.to << a;
        m.subject = c.subject;
        m.body = c.body;
        if (c.attachCsv)
            m.attachments << MailAttachment{c.attachmentName, csv(), QStringLiteral("text/csv")};
        p.messages << m;
        p.rowOf << -1;
        return p;
    }
    for (int r = 0; r < rows.size(); ++r) {
        MailMessage m = base();
        m.to = c.mailField >= 0 ? MailMessage::splitAddresses(rows[r].value(c.mailField)) : typed;
        if (m.to.isEmpty()) {
            p.problems << QStringLiteral("Registro %1: sin dirección de correo").arg(r + 1);
            continue;
        }
        m.subject = fill(c.subject, r);
        m.body = fill(c.body, r);
        if (c.attachCsv)
            m.attachments << MailAttachment{c.attachmentName, csv(r), QStringLiteral("text/csv")};
        // messages and rowOf grow together, so the same index serves both; a row skipped above
        // adds to neither.
        p.messages << m;
        p.rowOf << r;
    }
    return p;
}

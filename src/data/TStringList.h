#pragma once
// A list of text lines that tells its owner when it changes, as the suite's SQL lists do.
// text() joins the lines with "\n"; setText() splits at "\r\n", "\n" or "\r", and a line
// break at the very end does not make an empty last line.
//
//     TStringList sql;
//     sql.OnChange = [](TStringList*) { /* the lines changed */ };
//     sql.setText(QStringLiteral("SELECT *\r\nFROM BI_ZELCU"));   // two lines, one change
#include <QString>
#include <QStringList>
#include <functional>

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int count() const { return int(m_lines.size()); }
    const QString& operator[](int i) const { return m_lines[i]; }
    const QStringList& strings() const { return m_lines; }

    QString text() const { return m_lines.join(u'\n'); }
    void setText(const QString& text);
    void assign(const QStringList& lines);
    void add(const QString& line);
    void insert(int index, const QString& line);
    void remove(int index);
    void setString(int index, const QString& line);
    void clear();

    // insert, remove and setString throw EListError for an index outside the list.

    // Groups several changes into one notification (nested; the last endUpdate tells).
    void beginUpdate() { ++m_updating; }
    void endUpdate();

    // The lines of a text as setText() splits them.
    static QStringList splitLines(const QString& text);

    std::function<void(TStringList*)> OnChange;

private:
    void changed();

    QStringList m_lines;
    int m_updating = 0;
    bool m_pending = false;
};

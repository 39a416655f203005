#include "NotesReport.h"

#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSet.h"

namespace {

QString text(TDataSet* ds, const char* field)
{
    TField* f = ds->findField(QLatin1String(field));
    return f && !f->isNull() ? f->asString().trimmed() : QString();
}

QString dateText(TDataSet* ds, const char* field)
{
    TField* f = ds->findField(QLatin1String(field));
    return f && !f->isNull() ? FormatSettings::current().formatDateTime(f->asDateTime()) : QString();
}

QString row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

QString yesNo(const QString& flag)
{
    return flag == QLatin1String("S") ? QStringLiteral("Sí") : QStringLiteral("No");
}

} // namespace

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

QString NotesReport::title(const QString& formName, const QString& fieldName, const QString& fieldValue)
{
    if (fieldName.trimmed().isEmpty())
        return formName;
    return QStringLiteral("%1 - %2: %3").arg(formName, fieldName, fieldValue);
}

QString NotesReport::html(TDataSet* notes, const QString& title)
{
    QString out = QStringLiteral("<html><body><h2>Notas</h2><p>%1</p>").arg(title.toHtmlEscaped());
    if (notes->isEmpty())
        out += QStringLiteral("<p>No hay notas.</p>");
    for (notes->first(); !notes->eof(); notes->next()) {
        out += QStringLiteral("<hr/><h3>%1. %2</h3><table cellspacing=\"2\">")
                   .arg(text(notes, "RMT_NOTA"), text(notes, "TEM_NOTA").toHtmlEscaped());
        out += row(QStringLiteral("Fecha Nota"), dateText(notes, "FEC_NOTA"));
        out += row(QStringLiteral("Usuario"), text(notes, "USU_NOTA"));
        out += row(QStringLiteral("Tipo"),
                   text(notes, "TIP_ALER") == QLatin1String("G") ? QStringLiteral("Genérica") : QStringLiteral("Usuario"));
        if (text(notes, "ALE_NOTA") == QLatin1String("S")) {
            out += row(QStringLiteral("Fecha Alerta"), dateText(notes, "FEC_ALER"));
            out += row(QStringLiteral("Prioridad Alerta"), priorityText(text(notes, "PRI_ALER")));
            out += row(QStringLiteral("Cumplio Alerta"), yesNo(text(notes, "CUM_ALER")));
        }
        out += QStringLiteral("</table>");
        for (const char* line : {"DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"}) {
            const QString t = text(notes, line);
            if (!t.isEmpty())
                out += QStringLiteral("<p>%1</p>").arg(t.toHtmlEscaped());
        }
        const QString memo = text(notes, "LIT_NOTA");
        if (!memo.isEmpty())
            out += QStringLiteral("<p>%1</p>").arg(memo.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
    }
    out += QStringLiteral("</body></html>");
    return out;
}

/*
 * Puts an error into words, as a short headline for a window and as a block of labelled lines for
 * logs and the clipboard. Both take the message through the same line break conversion and fall
 * back on kindMeaning() for the type.
 */
#include "companions/HwError/ErrorReport.h"

#include <QStringList>

namespace {

QString normalizedLines(QString text)
{
    // The pair goes first; if a lone \r were replaced before it, \r\n would turn into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

// The comparison is exact, so a lower-case or empty kind ends in the unknown text.
QString ErrorReport::kindMeaning(const QString& kind)
{
    if (kind == QLatin1String("R"))
        return QStringLiteral("Recursos del sistema insuficientes");
    if (kind == QLatin1String("D"))
        return QStringLiteral("Error de base de datos");
    if (kind == QLatin1String("C"))
        return QStringLiteral("Error de conversión de datos");
    if (kind == QLatin1String("X"))
        return QStringLiteral("Error de la aplicación");
    if (kind == QLatin1String("G"))
        return QStringLiteral("Error sin información adicional");
    return QStringLiteral("Tipo de error desconocido");
}

QString ErrorReport::headline() const
{
    return message.isEmpty() ? kindMeaning(kind) : normalizedLines(message);
}

QString ErrorReport::text() const
{
    QStringList lines;
    // A time text from the caller is used exactly as given.
    lines << QStringLiteral("Fecha y hora: ")
            + (timeText.isEmpty() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : timeText);
    lines << QStringLiteral("Programa: ") + program;
    if (!user.isEmpty())
        lines << QStringLiteral("Usuario: ") + user;
    lines << QStringLiteral("Formulario: ") + formTitle;
    lines << QStringLiteral("Tipo: ") + kind + QStringLiteral(" (") + kindMeaning(kind) + u')';
    if (!className.isEmpty())
        lines << QStringLiteral("Clase: ") + className;
    lines << QStringLiteral("Mensaje: ") + normalizedLines(message);
    // The closing line break lets whatever is appended next start on its own line.
    return lines.join(u'\n') + u'\n';
}

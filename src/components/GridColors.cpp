/*
 * Converts colours between the stored 32-bit number, its text in settings files and the QColor
 * used for painting. Plain colours only have their bytes reordered, while system colours are
 * looked up by index, in the palette or in a fixed table. Name lookups in both directions share
 * one table, searched from the top, so its order decides which name is written.
 */
#include "components/GridColors.h"

#include <QApplication>

namespace {

// Some colours appear under two names: 0xC0C0C0 is read from "clSilver" or "clLtGray" but written
// as "clSilver", because that entry comes first.
struct NamedColor {
    TColor color;
    const char* name;
};

// The first entry of a colour is the name it is written with.
constexpr NamedColor kNames[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xC0C0C0, "clLtGray"},
    {0x808080, "clDkGray"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {0xFF000000, "clScrollBar"},
    {0xFF000001, "clBackground"},
    {0xFF000002, "clActiveCaption"},
    {0xFF000003, "clInactiveCaption"},
    {0xFF000004, "clMenu"},
    {0xFF000005, "clWindow"},
    {0xFF000006, "clWindowFrame"},
    {0xFF000007, "clMenuText"},
    {0xFF000008, "clWindowText"},
    {0xFF000009, "clCaptionText"},
    {0xFF00000A, "clActiveBorder"},
    {0xFF00000B, "clInactiveBorder"},
    {0xFF00000C, "clAppWorkSpace"},
    {0xFF00000D, "clHighlight"},
    {0xFF00000E, "clHighlightText"},
    {0xFF00000F, "clBtnFace"},
    {0xFF000010, "clBtnShadow"},
    {0xFF000011, "clGrayText"},
    {0xFF000012, "clBtnText"},
    {0xFF000013, "clInactiveCaptionText"},
    {0xFF000014, "clBtnHighlight"},
    {0xFF000015, "cl3DDkShadow"},
    {0xFF000016, "cl3DLight"},
    {0xFF000017, "clInfoText"},
    {0xFF000018, "clInfoBk"},
    {0xFF00001A, "clHotLight"},
    {0xFF00001B, "clGradientActiveCaption"},
    {0xFF00001C, "clGradientInactiveCaption"},
    {0xFF00001D, "clMenuHighlight"},
    {0xFF00001E, "clMenuBar"},
};

// The usual desktop values of the system colours, as 0xRRGGBB, by index.
constexpr quint32 kSystemDefaults[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Red is in the lowest byte: 0xBB7C2F gives red 0x2F, green 0x7C and blue 0xBB. The top byte is
// ignored.
QColor fromBgr(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

QColor GridColors::toQColor(TColor color, const QPalette& palette)
{
    // Only a top byte of 0xFF marks a system colour, so clNone (0x1FFFFFFF) is treated as plain
    // and comes out white, and clDefault (0x20000000) black.
    if (!isSystemColor(color))
        return fromBgr(color & 0x00FFFFFFu);
    const quint32 index = color & 0xFFu;
    // The colours the grid paints with follow the desktop's palette; the others (used
    // to recognise column colours) keep fixed values so they compare the same everywhere.
    switch (index) {
    case 5:
        return palette.color(QPalette::Base);
    case 8:
        return palette.color(QPalette::Text);
    case 13:
        return palette.color(QPalette::Highlight);
    case 14:
        return palette.color(QPalette::HighlightedText);
    case 15:
        return palette.color(QPalette::Button);
    case 18:
        return palette.color(QPalette::ButtonText);
    case 23:
        return palette.color(QPalette::ToolTipText);
    case 24:
        return palette.color(QPalette::ToolTipBase);
    default:
        break;
    }
    // The table covers indexes 0 to 30; a higher one falls through to black.
    if (index < std::size(kSystemDefaults))
        return QColor::fromRgb(kSystemDefaults[index]);
    return QColor(Qt::black);
}

// Without an application object there is no desktop palette to ask, so a default one is used.
QColor GridColors::toQColor(TColor color)
{
    return toQColor(color, qApp ? QApplication::palette() : QPalette());
}

// The top byte of the result is 0, so it is never taken for a system colour, even when the QColor
// came from one.
TColor GridColors::fromQColor(const QColor& color)
{
    const QRgb rgb = color.rgb();
    return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16);
}

TColor GridColors::toRgb(TColor color) { return isSystemColor(color) ? fromQColor(toQColor(color)) : color; }

QString GridColors::toString(TColor color)
{
    // An exact match on all 32 bits, so a system colour is written by its own name and not by that
    // of the plain colour it resolves to.
    for (const NamedColor& n : kNames)
        if (n.color == color)
            return QString::fromLatin1(n.name);
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Names are tried first, then the prefix picks the base. "clWindow", "$FF000005", "4278190085" and
// "-16777211" all give 0xFF000005.
std::optional<TColor> GridColors::fromString(const QString& text)
{
    const QString t = text.trimmed();
    for (const NamedColor& n : kNames)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.color;
    // Parsed in 64 bits so that both signed and unsigned 32-bit forms fit before the range check.
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Negative decimals are how 32-bit colours such as system colours read as integers.
    if (!ok || v < INT32_MIN || v > qlonglong(UINT32_MAX))
        return std::nullopt;
    // The conversion wraps negatives modulo 2^32: -16777211 becomes 0xFF000005.
    return TColor(quint32(v));
}

bool GridColors::isKeptColumnColor(const QColor& columnColor)
{
    if (!columnColor.isValid())
        return false;
    // Compared as resolved RGB with alpha ignored, so any column colour of equal value matches,
    // however it was chosen. None of the kept colours is taken from the palette, so the answer
    // does not change with the desktop's theme.
    const QRgb c = columnColor.rgb();
    for (TColor kept : {TColor(0xE9E9E9), clInactiveCaption, clScrollBar, clGray})
        if (toQColor(kept).rgb() == c)
            return true;
    return false;
}

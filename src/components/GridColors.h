#pragma once
// Colours as the suite stores them: 0x00BBGGRR for plain colours (0x0000FF is red) and
// 0xFF0000nn for the system colours (nn the index of the system colour: clInfoBk is
// 0xFF000018). Written to settings files as the colour's name ("clWhite", "clInfoBk") or,
// without one, as "$00BBGGRR".
//
//     QColor back = GridColors::toQColor(GridColors::clInfoBk);     // the tool-tip base
//     ini.writeString("GRILLA", "ColorFoco", GridColors::toString(0xFF8000));  // "$00FF8000"
#include <QColor>
#include <QPalette>
#include <QString>
#include <QtGlobal>

#include <optional>

using TColor = quint32;

class GridColors {
public:
    static constexpr TColor clBlack = 0x000000;
    static constexpr TColor clGray = 0x808080;
    static constexpr TColor clWhite = 0xFFFFFF;
    static constexpr TColor clBlue = 0xFF0000;
    static constexpr TColor clSystemColor = 0xFF000000;
    static constexpr TColor clScrollBar = clSystemColor | 0;
    static constexpr TColor clInactiveCaption = clSystemColor | 3;
    static constexpr TColor clWindow = clSystemColor | 5;
    static constexpr TColor clWindowText = clSystemColor | 8;
    static constexpr TColor clHighlight = clSystemColor | 13;
    static constexpr TColor clHighlightText = clSystemColor | 14;
    static constexpr TColor clBtnFace = clSystemColor | 15;
    static constexpr TColor clInfoBk = clSystemColor | 24;

    static bool isSystemColor(TColor color) { return (color & 0xFF000000u) == clSystemColor; }

    // The colour on screen: system colours through the palette where it has a matching
    // role, otherwise through their usual desktop values.
    static QColor toQColor(TColor color, const QPalette& palette);
    static QColor toQColor(TColor color);
    // A plain colour from a QColor (alpha dropped).
    static TColor fromQColor(const QColor& color);
    // The plain 0x00BBGGRR value of any colour (system colours resolved).
    static TColor toRgb(TColor color);

    // The colour's name, or "$" and eight upper-case hexadecimal digits.
    static QString toString(TColor color);
    // Reads a name (without regard to case), "$hex", "0xhex" or a decimal number; nothing
    // for any other text.
    static std::optional<TColor> fromString(const QString& text);

    // Column colours that keep their own background in every row: 0xE9E9E9, the inactive
    // caption and scroll-bar colours and grey.
    static bool isKeptColumnColor(const QColor& columnColor);
};

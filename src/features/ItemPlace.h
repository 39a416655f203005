#pragma once
// Where a feature's item goes in the master form: a tool bar row, a panel or a menu of the
// form by name (the names are listed in MasterFormHost), at its end or beside an item
// already there (by the item's object name).
//
//     host.addMenuItem("Texto1", "Texto", ItemPlace::atEnd(MasterFormHost::kExportMenu));
//     host.addToolWidget(button, ItemPlace::after(MasterFormHost::kTopBar, "KNvgdrFrm"));
#include <QString>

struct ItemPlace {
    enum class Side { End, Before, After };

    QString in;
    QString anchor;
    Side side = Side::End;

    static ItemPlace atEnd(const QString& in) { return {in, QString(), Side::End}; }
    static ItemPlace before(const QString& in, const QString& anchor) { return {in, anchor, Side::Before}; }
    static ItemPlace after(const QString& in, const QString& anchor) { return {in, anchor, Side::After}; }
};

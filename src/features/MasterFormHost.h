#pragma once
// What a master form offers the features plugged into it (IMasterFormFeature): places for
// their tool buttons, widgets and menu items, enable rules for them, guards on the main
// dataset, and the form's main data source and connection. Items get the form's look
// (28 × 28 glyph buttons, hints in the status line) and are found by name afterwards
// (TfrmFormaMaestro::speedButton, menuItem).
//
// The layout keeps the places of the suite's buttons and items whose work comes with a
// subsystem (mail, graphs, dynamic reports, Word merge, exports, group update and delete,
// the tools menu): they stay disabled until a feature claims them by name.
//
//     void ExportsFeature::contribute(MasterFormHost& host)
//     {
//         auto* excel = qobject_cast<TSpeedButton*>(
//             host.claim("SpExportaExcel", EnableRule::needs(EnableRule::Permission::Print)));
//         excel->OnClick = [this] { UiErrors::guard([this] { exportGrid(); }); };
//         QAction* text = host.addMenuItem("Texto1", "Texto", ItemPlace::atEnd(MasterFormHost::kExportMenu),
//                                          EnableRule().withRecords());
//         connect(text, &QAction::triggered, this, [this] { UiErrors::guard([this] { exportText(); }); });
//         host.addGuard(&TDataSet::AfterScroll, [this](TDataSet* ds) { follow(ds); });
//     }
#include "features/EnableRule.h"
#include "features/ItemPlace.h"
#include "features/MasterFormState.h"
#include "platform/db/TDataSet.h"

class QAction;
class QWidget;
class SDCOMConnection;
class TDataSource;
class TSpeedButton;

class MasterFormHost {
public:
    // Tool bar rows: the top one (record commands, navigator, printing, subsystems) and the
    // second one (company selector, quick filters); the quick filters' panel in it.
    static constexpr const char* kTopBar = "PnlMenuFila1";
    static constexpr const char* kSecondBar = "PnlMenuFila2";
    static constexpr const char* kFilterPanel = "PnlFiltQbe";
    // Menus, by their object names.
    static constexpr const char* kFileMenu = "Archivo1";
    static constexpr const char* kEditMenu = "Edicion1";
    static constexpr const char* kGroupDeleteMenu = "BorradoenGrupo1";
    static constexpr const char* kGroupUpdateMenu = "ActualizacionenGrupo1";
    static constexpr const char* kExportMenu = "Exportar1";
    static constexpr const char* kToolsMenu = "Correo1";
    static constexpr const char* kParametersMenu = "MnuParametros";
    static constexpr const char* kHelpMenu = "N1";

    virtual ~MasterFormHost() = default;

    // The form: the parent of a feature's windows and popups.
    virtual QWidget* form() const = 0;
    // dtsFrm, the data source of the main dataset.
    virtual TDataSource* mainSource() const = 0;
    // DCOMCnction, the connection of every client dataset of the form.
    virtual SDCOMConnection* connection() const = 0;

    // A 28 × 28 glyph button (two images) with a hint shown in the status line.
    virtual TSpeedButton* addToolButton(const QString& name, const QString& glyph, const QString& hint,
                                        const ItemPlace& place, const EnableRule& rule = EnableRule()) = 0;
    // A widget of the feature's own (a button of another kind, a panel), reparented into the place.
    virtual void addToolWidget(QWidget* widget, const ItemPlace& place, const EnableRule& rule = EnableRule()) = 0;
    virtual QAction* addMenuItem(const QString& name, const QString& caption, const ItemPlace& place,
                                 const EnableRule& rule = EnableRule()) = 0;
    // Takes over one of the layout's places for later work: the item comes out of the list of
    // disabled ones and follows the rule from then on. Null for a name the layout lacks.
    virtual QObject* claim(const QString& name, const EnableRule& rule = EnableRule()) = 0;
    // Gives an item (a tool button, a widget, a menu item) a rule, or a new one.
    virtual void setRule(QObject* item, const EnableRule& rule) = 0;
    // Shows the button's hint in the status line while the mouse is over it.
    virtual void decorate(TSpeedButton* button) = 0;

    // A guard on an event of the main dataset (MasterGuardChain has the order).
    virtual void addGuard(TDataSet::Event TDataSet::*event, TDataSet::Event guard) = 0;

    virtual MasterFormState state() const = 0;
    // Applies every rule now (the form does so on each state change of the main dataset).
    virtual void refreshEnabled() = 0;
};

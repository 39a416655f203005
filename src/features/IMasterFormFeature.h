#pragma once
// A part of the master form contributed by a subsystem or by the form's own units (record
// commands, quick filters, query by example, notes, help). A feature adds its actions,
// menu items and tool buttons through the host when it is plugged in, gives each an
// enable rule (permission letters, states of the main dataset), may guard events of the
// main dataset, and hears the start-up stages, company changes and the close.
//
//     class MailFeature : public QObject, public IMasterFormFeature {
//     public:
//         void contribute(MasterFormHost& host) override
//         {
//             host.claim(MasterFormHost::kToolsMenu);   // the layout keeps it disabled until then
//             m_send = host.addMenuItem("EnviarCorreo1", "Enviar Correo",
//                                       ItemPlace::atEnd(MasterFormHost::kToolsMenu),
//                                       EnableRule::needs(EnableRule::Permission::Print)
//                                           .inStates({TDataSetState::Browse}).withRecords());
//             connect(m_send, &QAction::triggered, this, [this] { UiErrors::guard([this] { send(); }); });
//             host.addGuard(&TDataSet::BeforeDelete, [this](TDataSet* ds) { forgetOutbox(ds); });
//         }
//         void startUp(MasterFormStage stage) override
//         {
//             if (stage == MasterFormStage::SessionReady)
//                 m_user = sessionContext().gStCodiUsua;
//         }
//     };
//
//     // In the program form's constructor, before the form is first shown:
//     addFeature(std::make_unique<MailFeature>());
//
// The form owns its features and destroys them before its widgets. Features are asked to
// contribute in the order they are added, after the form's own units; the same order holds
// for their guards and hooks.

#include <QString>

// The points of the start-up (TfrmFormaMaestro::FormCreate) a feature hears.
enum class MasterFormStage {
    // The components are decorated, the user is known and the main dataset's guards are
    // hooked; nothing has been asked of the server yet.
    Prepared,
    // Access was granted: the permissions are applied and the session is passed to the
    // form's components.
    SessionReady,
    // The companies are filled and the first data is open (a user with companies only).
    DataReady,
};

class MasterFormHost;

class IMasterFormFeature {
public:
    virtual ~IMasterFormFeature() = default;

    // Adds the feature's items and guards; called once, when the feature is plugged in.
    virtual void contribute(MasterFormHost& host) = 0;
    virtual void startUp(MasterFormStage stage) {}
    // After the company selector's change ran (code "0": no specific company).
    virtual void companyChanged(const QString& code) {}
    // When the form closes, before the server is told that the program ends.
    virtual void closing() {}
};

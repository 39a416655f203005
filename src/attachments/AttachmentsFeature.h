#pragma once
// The attachments of a master form: when the session is ready, every attachment button on
// the form (TAdjButton) gets the form's connection, the user, the program code, the user
// type and the rights on the program (add: insert; delete: delete; the master switch: edit
// or insert); on every company change it gets the company.
#include "features/IMasterFormFeature.h"

class MasterFormHost;

class AttachmentsFeature final : public IMasterFormFeature {
public:
    void contribute(MasterFormHost& host) override;
    void startUp(MasterFormStage stage) override;
    void companyChanged(const QString& code) override;

    // Hands the session to the form's buttons now (also for buttons created late).
    void applySession();

private:
    MasterFormHost* m_host = nullptr;
    bool m_sessionReady = false;
};

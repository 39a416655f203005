#pragma once
// The query-by-example wiring of the master form: the button DBQbe1 beside the navigator
// (filtering allowed) and the edit menu's item "QBE", both enabled by the consult
// permission; once the dialog ran, the grid comes forward. The query state of the main
// dataset is the button's (TfrmFormaMaestro::qbe).
#include "features/IMasterFormFeature.h"

class TKSDBQbe;
class TfrmFormaMaestro;

class MasterQbeButton final : public IMasterFormFeature {
public:
    explicit MasterQbeButton(TfrmFormaMaestro& form);

    void contribute(MasterFormHost& host) override;

    TKSDBQbe* button() const { return m_button; }

private:
    TfrmFormaMaestro& m_form;
    TKSDBQbe* m_button = nullptr;
};

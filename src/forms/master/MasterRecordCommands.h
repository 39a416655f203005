#pragma once
// Copy, paste and cut of a record of the main dataset: the tool buttons "Copiar Registro"
// and "Pegar Registro" after the mail button, and the items "Cortar Registro" (hidden),
// "Copiar Registro" and "Pegar Registro" of the edit menu. Copy keeps every field value in
// the session's copy buffer; paste starts a new row from them with the audit fields of
// this user and the server's time; cut keeps them and clears the row.
#include "features/IMasterFormFeature.h"

class TfrmFormaMaestro;

class MasterRecordCommands final : public IMasterFormFeature {
public:
    explicit MasterRecordCommands(TfrmFormaMaestro& form);

    void contribute(MasterFormHost& host) override;

    void copy();
    void paste();
    void cut();

private:
    TfrmFormaMaestro& m_form;
};

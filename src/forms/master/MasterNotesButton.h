#pragma once
// The notes wiring of the master form: the notes button NotasTarvel in the top row after
// the graphs button, which keeps the program's title; at start-up it gets its glyphs and
// the user, every notes button of the form gets the session (connection, user, form name,
// hint), and with the first data the glyph tells whether the form has notes.
#include "features/IMasterFormFeature.h"

class MasterFormHost;
class TKNotas;
class TfrmFormaMaestro;

class MasterNotesButton final : public IMasterFormFeature {
public:
    explicit MasterNotesButton(TfrmFormaMaestro& form);

    void contribute(MasterFormHost& host) override;
    void startUp(MasterFormStage stage) override;

    TKNotas* button() const { return m_button; }

private:
    TfrmFormaMaestro& m_form;
    MasterFormHost* m_host = nullptr;
    TKNotas* m_button = nullptr;
};

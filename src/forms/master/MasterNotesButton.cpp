/*
 * Creates the form's notes button and completes it as the start-up stages arrive. contribute has
 * to run before startUp, which uses the host and the button stored there. The connection is handed
 * over at SessionReady, ahead of the question for existing notes at DataReady.
 */
#include "forms/master/MasterNotesButton.h"

#include "data/SDCOMConnection.h"
#include "features/MasterFormHost.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "notes/TKNotas.h"
#include "session/TSessionContext.h"

#include <QApplication>

MasterNotesButton::MasterNotesButton(TfrmFormaMaestro& form) : m_form(form) {}

void MasterNotesButton::contribute(MasterFormHost& host)
{
    m_host = &host;
    // Created with the form as parent; nothing here deletes it.
    m_button = new TKNotas(host.form());
    m_button->setObjectName(QStringLiteral("NotasTarvel"));
    host.addToolWidget(m_button, ItemPlace::after(QString::fromLatin1(MasterFormHost::kTopBar), QStringLiteral("SpdBttnGraph")));
}

void MasterNotesButton::startUp(MasterFormStage stage)
{
    const TSessionContext& s = sessionContext();
    switch (stage) {
    case MasterFormStage::Prepared:
        m_button->setFixedSize(28, 28);
        m_button->loadGlyph(QStringLiteral("NOTAS"), 2);
        m_host->decorate(m_button);
        m_button->setUsuario(s.gStCodiUsua);
        break;
    case MasterFormStage::SessionReady:
        // The search goes through all levels of the form, so notes buttons other than m_button get
        // the session too.
        for (TKNotas* n : m_form.findChildren<TKNotas*>()) {
            n->setServidor(m_host->connection());
            n->setUsuario(s.gStCodiUsua);
            n->setForma(m_form.objectName());
            n->setHint(QStringLiteral("Notas ") + QApplication::applicationDisplayName());
        }
        break;
    case MasterFormStage::DataReady:
        m_button->setNotesGlyph(m_button->existenNotas());
        break;
    }
}

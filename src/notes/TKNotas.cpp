/*
 * Runs the notes button: a click opens the notes window for the form or for the current record's
 * field value, then asks that window whether notes exist and loads the matching glyph. Between
 * clicks, wrappers around the dataset's scroll and post events repeat the question for the record
 * at hand. The saved handlers belong to the dataset currently held, so both are replaced together
 * in setDataSet().
 */
#include "notes/TKNotas.h"

#include "data/TCustomRemoteServer.h"
#include "notes/NotesFieldText.h"
#include "notes/TFrmNotas.h"
#include "platform/core/Exception.h"
#include "platform/ui/UiErrors.h"

TKNotas::TKNotas(QWidget* parent) : TSpeedButton(parent)
{
    setFlat(true);
    setFixedSize(28, 28);
    loadGlyph(QStringLiteral("NOTAS"));
    OnClick = [this] { UiErrors::guard([this] { openNotes(); }); };
}

TKNotas::~TKNotas()
{
    restoreHooks();
}

void TKNotas::restoreHooks()
{
    // The QPointer reads as null once the dataset is destroyed; then there is nothing to give back
    // and the saved handlers are just dropped.
    if (m_dataSet) {
        m_dataSet->AfterScroll = m_oldAfterScroll;
        m_dataSet->AfterPost = m_oldAfterPost;
    }
    m_oldAfterScroll = nullptr;
    m_oldAfterPost = nullptr;
}

void TKNotas::setDataSet(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Must run before m_dataSet changes, because the saved handlers go back to the dataset it
    // still points at.
    restoreHooks();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    m_oldAfterScroll = dataSet->AfterScroll;
    m_oldAfterPost = dataSet->AfterPost;
    dataSet->AfterScroll = [this](TDataSet* ds) { hook(m_oldAfterScroll, ds); };
    dataSet->AfterPost = [this](TDataSet* ds) { hook(m_oldAfterPost, ds); };
}

void TKNotas::hook(const TDataSet::Event& previous, TDataSet* dataSet)
{
    if (previous)
        previous(dataSet);
    TField* field = m_campo.isEmpty() ? nullptr : dataSet->findField(m_campo);
    if (!field || field->isNull())
        return;
    const QString text = NotesFieldText::of(field);
    TFrmNotas window(parentWidget());
    setNotesGlyph(window.pExistenNotas(m_servidor, m_usuario, m_forma, m_campo, text, text));
}

QString TKNotas::fieldValueText() const
{
    if (!m_dataSet || m_campo.isEmpty())
        return QString();
    return NotesFieldText::of(m_dataSet->findField(m_campo));
}

void TKNotas::setNotesGlyph(bool notesExist)
{
    loadGlyph(notesExist ? QStringLiteral("NOTASB") : QStringLiteral("NOTAS"));
}

bool TKNotas::existenNotas()
{
    TFrmNotas window(parentWidget());
    return window.pExistenNotas(m_servidor, m_usuario, m_forma, QString(), QString(), QString());
}

void TKNotas::openNotes()
{
    // An empty Campo means form-level notes, so this branch needs no dataset.
    if (m_campo.isEmpty()) {
        TFrmNotas window(parentWidget());
        window.pGenerarNotas(m_servidor, m_usuario, m_forma, m_tituloForma, QString(), QString(), QString());
        setNotesGlyph(window.pExistenNotas(m_servidor, m_usuario, m_forma, QString(), QString(), QString()));
        return;
    }
    if (!m_dataSet)
        throw Exception(QStringLiteral("La propiedad DataSet no ha sido asiganda."));
    TField* field = m_dataSet->fieldByName(m_campo);
    const QString title = field->displayLabel();
    TFrmNotas window(parentWidget());
    if (field->isNull()) {
        window.pGenerarNotas(m_servidor, m_usuario, m_forma, m_tituloForma, m_campo, title, QString());
        setNotesGlyph(window.pExistenNotas(m_servidor, m_usuario, m_forma, m_campo, QString(), QString()));
        return;
    }
    const QString text = NotesFieldText::of(field);
    // If Campo is COD_EMPL and its text is 1001, the window opens for 1001 and the lookup below
    // receives 1001 in both its last arguments; the null branch above passes empty strings there.
    window.pGenerarNotas(m_servidor, m_usuario, m_forma, m_tituloForma, m_campo, title, text);
    setNotesGlyph(window.pExistenNotas(m_servidor, m_usuario, m_forma, m_campo, text, text));
}

#pragma once
// The notes button: a flat 28 x 28 speed button beside the data it annotates. Its glyph
// tells whether notes exist for the current scope ("NOTASB") or not ("NOTAS"); a click
// opens the notes window for that scope and sets the glyph afterwards.
//
//     auto* notas = new TKNotas(form);
//     notas->setServidor(connection);
//     notas->setUsuario(user); notas->setForma(u"FrmBiZelcu"_s); notas->setTituloForma(title);
//     notas->setCampo(u"COD_EMPL"_s);
//     notas->setDataSet(qryBiZelcu);   // the glyph follows the record on scroll and post
//
// Setting DataSet chains the dataset's after-scroll and after-post handlers: the handler that
// was there runs first, then the button looks the notes of the current record up (a null
// value of Campo leaves the glyph as it is). The handlers are given back when the button is
// pointed at another dataset or destroyed.
#include "data/TCustomRemoteServer.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/TSpeedButton.h"

#include <QPointer>

class TKNotas : public TSpeedButton {
    Q_OBJECT
public:
    explicit TKNotas(QWidget* parent = nullptr);
    ~TKNotas() override;

    TDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet);
    QString tituloForma() const { return m_tituloForma; }
    void setTituloForma(const QString& title) { m_tituloForma = title; }
    QString forma() const { return m_forma; }
    void setForma(const QString& form) { m_forma = form; }
    QString campo() const { return m_campo; }
    void setCampo(const QString& field) { m_campo = field; }
    QString usuario() const { return m_usuario; }
    void setUsuario(const QString& user) { m_usuario = user; }
    TCustomRemoteServer* servidor() const { return m_servidor; }
    void setServidor(TCustomRemoteServer* connection) { m_servidor = connection; }

    // What a click does, raising its errors ("La propiedad DataSet no ha sido asiganda."
    // when Campo is set without a DataSet); a click reports them through UiErrors.
    void openNotes();
    // Form-level notes exist for Forma and Usuario.
    bool existenNotas();
    // "NOTASB" when notes exist, "NOTAS" otherwise.
    void setNotesGlyph(bool notesExist);

    // The text of Campo's value in the current record of DataSet (see NotesFieldText).
    QString fieldValueText() const;

private:
    void hook(const TDataSet::Event& previous, TDataSet* dataSet);
    void restoreHooks();

    QPointer<TDataSet> m_dataSet;
    TDataSet::Event m_oldAfterScroll;
    TDataSet::Event m_oldAfterPost;
    QString m_tituloForma;
    QString m_forma;
    QString m_campo;
    QString m_usuario;
    QPointer<TCustomRemoteServer> m_servidor;
};

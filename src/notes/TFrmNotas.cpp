/*
 * Shows and edits the notes of a form, a field or a record in a modal window, with their alert,
 * files and mail rows. The entry calls store the caller's scope, take a statement from NotesQuery
 * and hand it to showNotes, which builds the widgets on first use, opens the notes and runs the
 * dialog. From then on dataset events drive the work: moving to a note reloads its files and mail
 * rows, saving checks and numbers it, deleting takes its files along. FRMT_NOTA carries the note
 * number to new mail rows, and gBoModificado tells pVerNota whether anything changed.
 */
#include "notes/TFrmNotas.h"

#include "components/TKsFecha.h"
#include "data/CompanionDataLink.h"
#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "session/THwNotaLibrary.h"
#include "notes/NotesAlertMail.h"
#include "notes/NotesCodeCombo.h"
#include "notes/NotesQuery.h"
#include "notes/NotesTabBar.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Shell.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TStringField.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBMemo.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/TSpeedButton.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kFilesCaption = QStringLiteral("Notas Tarvel HCM");

class NotesTabWidget : public QTabWidget {
public:
    // QTabWidget keeps setTabBar protected, so a subclass is needed to put in another bar. Qt
    // wants this done before the first tab is added, which the constructor guarantees.
    explicit NotesTabWidget(QWidget* parent) : QTabWidget(parent) { setTabBar(new NotesTabBar(this)); }
};

SClientDataSet* dataSet(QObject* owner, const char* name, const char* provider)
{
    auto* ds = new SClientDataSet(owner);
    ds->setName(QLatin1String(name));
    ds->setProviderName(QLatin1String(provider));
    return ds;
}

void setText(TDataSet* ds, const char* field, const QString& text)
{
    ds->fieldByName(QLatin1String(field))->setAsString(text);
}

void setNull(TDataSet* ds, const char* field)
{
    ds->fieldByName(QLatin1String(field))->clear();
}

// Insert counts as editing too: a row just being added accepts field values without a call to
// edit().
bool isEditing(const TDataSet* ds)
{
    return ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert;
}

struct Label {
    const char* field;
    const char* label;
};

// Display labels by column name. notesOpened looks each one up with findField, so a statement that
// lacks a column simply leaves that entry unused.
const Label kNoteLabels[] = {
    {"ALE_NOTA", "Alerta"},           {"FEC_ALER", "Fecha Alerta"},     {"CUM_ALER", "Cumplio Alerta"},
    {"TEM_NOTA", "Tema Nota"},        {"PRI_ALER", "Prioridad Alerta"}, {"COR_ALER", "Correo Alerta"},
    {"FEC_NOTA", "Fecha Nota"},       {"DES_NOT1", "Nota Uno"},         {"DES_NOT2", "Nota Dos"},
    {"DES_NOT3", "Nota Tres"},        {"DES_NOT4", "Nota Cuatro"},      {"DES_NOT5", "Nota Cinco"},
};

// A coloured dot per priority: red for high, amber for medium, green for low.
QIcon priorityIcon(int level)
{
    // The level indexes this array unchecked, so it must be 0, 1 or 2, the same codes that
    // buildNotesPage gives the priority combo.
    static const QColor colors[] = {QColor(200, 40, 40), QColor(230, 160, 20), QColor(40, 150, 60)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colors[level].darker(140));
    p.setBrush(colors[level]);
    // The dot spans 2.5 to 13.5 in a 16-pixel square, which leaves an equal margin of 2.5 on each
    // side for the outline.
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pm);
}

} // namespace

TFrmNotas::TFrmNotas(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmNotas"));
    // The default mail action. noteSaved tests the callback before calling it, so it can be
    // replaced or emptied without touching the save.
    OnEnviarCorreo = [](TFrmNotas* w) { NotesAlertMail::send(*w); };
    m_qryGnNotas = dataSet(this, "QryGnNotas", "DtsPGnNotas");
    m_qryExiste = dataSet(this, "QryExiste", "DtsPExiste");
    m_qryTemporal = dataSet(this, "QryTemporal", "DtsPTemporal");
    m_qryUsuarios = dataSet(this, "QryUsuarios", "DtsPGnUsuar");
    // Column order matters: showNotes reads these by position, 0 as the code and 1 as the name.
    m_qryUsuarios->setCommandText(QStringLiteral("select cod_usua,nom_usua from gn_usuar"));
    m_qryGnConot = dataSet(this, "QryGnConot", "DtsPGnConot");
    m_qryValidar = dataSet(this, "QryValidar", "DtsPTemporal");
    m_qryGnNfile = dataSet(this, "QryGnNfile", "DtsPGnNfile");
    // File rows are sent by the handlers below through applyUpdates. This lets deleteNote remove
    // many rows locally and send them in one go.
    m_qryGnNfile->setAutoApply(false);

    // The event order of a note is BeforePost for checks and numbering, then AfterPost for sending
    // and mail. BeforeDelete may still abort, so the modified flag for a deletion is set in
    // AfterDelete.
    m_qryGnNotas->AfterOpen = [this](TDataSet* ds) { notesOpened(ds); };
    m_qryGnNotas->OnNewRecord = [this](TDataSet* ds) { newNote(ds); };
    m_qryGnNotas->AfterEdit = [this](TDataSet* ds) { noteEdited(ds); };
    m_qryGnNotas->BeforePost = [this](TDataSet* ds) { checkBeforeSave(ds); };
    m_qryGnNotas->AfterPost = [this](TDataSet* ds) { noteSaved(ds); };
    m_qryGnNotas->BeforeDelete = [this](TDataSet* ds) { deleteNote(ds); };
    m_qryGnNotas->AfterDelete = [this](TDataSet*) { gBoModificado = true; };
    m_qryGnNotas->AfterScroll = [this](TDataSet* ds) { noteChanged(ds); };

    m_qryGnNfile->AfterOpen = [](TDataSet* ds) {
        if (TField* f = ds->findField(QStringLiteral("RUT_FILE")))
            f->setDisplayLabel(QStringLiteral("Archivos"));
        if (TField* f = ds->findField(QStringLiteral("DES_FILE")))
            f->setDisplayLabel(QStringLiteral("Descripción"));
    };
    m_qryGnNfile->OnNewRecord = [this](TDataSet* ds) { newFile(ds); };
    m_qryGnNfile->AfterEdit = [this](TDataSet* ds) { fileEdited(ds); };
    m_qryGnNfile->AfterPost = [this](TDataSet* ds) { fileSaved(ds); };
    m_qryGnNfile->AfterDelete = [this](TDataSet* ds) { fileDeleted(ds); };

    // Not a database column: mailRowCalcFields fills it with the employee's name for each row.
    m_qryGnConot->addField<TStringField>(QStringLiteral("DtfNmbEmpleado"), FieldKind::Calculated, 50)
        ->setDisplayLabel(QStringLiteral("Nombre Empleado"));
    // Both ways into a mail row, inserting and editing, pass the same check on the state of the
    // note.
    m_qryGnConot->BeforeInsert = [this](TDataSet* ds) { refuseWhileEditingNote(ds); };
    m_qryGnConot->BeforeEdit = [this](TDataSet* ds) { refuseWhileEditingNote(ds); };
    m_qryGnConot->OnNewRecord = [this](TDataSet* ds) { newMailRow(ds); };
    m_qryGnConot->OnCalcFields = [this](TDataSet* ds) { mailRowCalcFields(ds); };
    m_qryGnConot->AfterOpen = [this](TDataSet* ds) {
        if (TField* f = ds->findField(QStringLiteral("COD_EMPL"))) {
            f->setDisplayLabel(QStringLiteral("Identificación"));
            // Entering an employee number looks up the company at once, so the user does not have
            // to type COD_EMPR.
            f->OnChange = [this](TField* field) { mailEmployeeChanged(field); };
        }
    };
    // Applied before the reload, which would otherwise drop the row just saved; a row the
    // server refused stays for the user to correct.
    m_qryGnConot->AfterPost = [this](TDataSet*) {
        if (m_qryGnConot->applyUpdates(-1) == 0)
            loadMailRows();
    };

    m_dtsNotas = new TDataSource(this);
    m_dtsNotas->setDataSet(m_qryGnNotas);
    m_dtsNfile = new TDataSource(this);
    m_dtsNfile->setDataSet(m_qryGnNfile);
    m_dtsConot = new TDataSource(this);
    m_dtsConot->setDataSet(m_qryGnConot);
}

TFrmNotas::~TFrmNotas() = default;

// Gives every dataset of the window the same server. It has to run before any of them is opened;
// serverNow, employeeName and printNotes later read the server back from a dataset instead of
// keeping their own pointer.
void TFrmNotas::bindAll(TCustomRemoteServer* server)
{
    for (SClientDataSet* ds : {m_qryGnNotas, m_qryExiste, m_qryTemporal, m_qryUsuarios, m_qryGnConot, m_qryValidar,
                               m_qryGnNfile})
        ds->setRemoteServer(server);
}

// Operations ---------------------------------------------------------------------------------

void TFrmNotas::takeCaller(TCustomRemoteServer* server, const QString& user, const QString& formName,
                           const QString& formTitle, const QString& fieldName, const QString& topic)
{
    bindAll(server);
    FUsuario = user;
    FNombreForma = formName;
    FTituloForma = formTitle;
    FNombreCampo = fieldName;
    FTemaCampo = topic;
    // An alias left by an earlier pExistenNotas must not reach printNotes in this showing.
    FAliasName.clear();
}

// Shows the user's notes and the generic ones of the scope, with the full navigator. The topic has
// two uses: it is the field value to search by, and the text that newNote proposes for a new note.
void TFrmNotas::pGenerarNotas(TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario,
                              const QString& pNombreForma, const QString& pTituloForma, const QString& pNombreCampo,
                              const QString& pTituloCampo, const QString& pTemaCampo)
{
    takeCaller(pDCServidor, pCodigoUsuario, pNombreForma, pTituloForma, pNombreCampo, pTemaCampo);
    // With a field the title has three parts: form title "Empleados", field title "Codigo" and
    // topic "1001" give "Empleados-Codigo-1001". Without a field the form title stands alone.
    setWindowTitle(pNombreCampo.isEmpty() ? pTituloForma
                                          : QStringList{pTituloForma, pTituloCampo, pTemaCampo}.join(QLatin1Char('-')));
    showNotes(NotesQuery::list({pNombreForma, pCodigoUsuario, pNombreCampo, pTemaCampo}), true);
}

// Shows one numbered note of the user. The reduced navigator has no insert and no movement, so the
// window stays on that note. The window title is built on the form name, while the form title is
// still kept for the questions in deleteNote.
void TFrmNotas::pGenerarNotaUnica(TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario,
                                  const QString& pNombreForma, const QString& pTituloForma,
                                  const QString& pNombreCampo, const QString& pTituloCampo, const QString& pTemaCampo,
                                  int pRmtNota)
{
    takeCaller(pDCServidor, pCodigoUsuario, pNombreForma, pTituloForma, pNombreCampo, pTemaCampo);
    setWindowTitle(pNombreCampo.isEmpty() ? pNombreForma
                                          : QStringList{pNombreForma, pTituloCampo, pTemaCampo}.join(QLatin1Char('-')));
    showNotes(NotesQuery::oneOfUser(pNombreForma, pCodigoUsuario, pRmtNota), false);
}

// Answers whether the scope has notes without building or showing a window. It does replace the
// stored user, scope and alias, so a later call on the same object starts from these values unless
// it sets its own.
bool TFrmNotas::pExistenNotas(TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario,
                              const QString& pNombreForma, const QString& pNombreCampo, const QString& pTemaCampo,
                              const QString& pAliasName)
{
    bindAll(pDCServidor);
    FUsuario = pCodigoUsuario;
    FNombreForma = pNombreForma;
    FNombreCampo = pNombreCampo;
    FTemaCampo = pTemaCampo;
    FAliasName = pAliasName;
    NotesQuery::existence({pNombreForma, pCodigoUsuario, pNombreCampo, pTemaCampo}).applyTo(m_qryExiste);
    m_qryExiste->open();
    // The statement is a count and so yields one row even when nothing matches; a count of 0 means
    // false.
    const bool exist = m_qryExiste->fieldByName(QStringLiteral("EXISTE"))->asInteger() > 0;
    m_qryExiste->close();
    return exist;
}

// Shows one note by form and number, whoever its user is, and returns "S" when a note was saved or
// deleted during the showing, otherwise "N".
QString TFrmNotas::pVerNota(TCustomRemoteServer* pDCServidor, const QString& pCodUsua, const QString& pStForNota,
                            int pInRmtNota)
{
    bindAll(pDCServidor);
    FUsuario = pCodUsua;
    FNombreForma = pStForNota;
    // Without a field name, newNote leaves the field columns and the topic empty, so a note added
    // here needs a topic typed by the user before checkBeforeSave lets it through.
    FNombreCampo.clear();
    FTemaCampo.clear();
    FAliasName.clear();
    setWindowTitle(QStringLiteral("Nota"));
    showNotes(NotesQuery::one(pStForNota, pInRmtNota), true);
    return gBoModificado ? QStringLiteral("S") : QStringLiteral("N");
}

// The common path of the calls that show the window. It returns when the dialog is closed, and the
// notes dataset is closed on both the normal and the failing way out.
void TFrmNotas::showNotes(const NotesQuery& query, bool fullNavigator)
{
    // Must come first: the navigator, status labels and user combo used below do not exist before
    // it, and opening the notes triggers noteChanged, which sets the alert controls.
    buildWindow();
    m_navigator->setVisibleButtons(
        fullNavigator ? TNavButtonSet{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                      TNavigateBtn::nbLast, TNavigateBtn::nbInsert, TNavigateBtn::nbDelete,
                                      TNavigateBtn::nbEdit, TNavigateBtn::nbPost, TNavigateBtn::nbCancel}
                      : TNavButtonSet{TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
                                      TNavigateBtn::nbCancel});
    fillStatusBar();
    query.applyTo(m_qryGnNotas);
    try {
        m_qryGnNotas->open();
        // What a showing does first: the page view on its first tab, the users again, nothing
        // saved yet.
        setGridView(false);
        m_pages->setCurrentIndex(0);
        m_qryUsuarios->close();
        m_qryUsuarios->open();
        // The window is reused between showings, so the old entries go before the list is filled
        // again; otherwise each showing would add every user once more.
        m_cmbUsuario->clearCodes();
        for (m_qryUsuarios->first(); !m_qryUsuarios->eof(); m_qryUsuarios->next())
            m_cmbUsuario->addCode(m_qryUsuarios->fields().value(1)->asString().trimmed(),
                                  m_qryUsuarios->fields().value(0)->asString().trimmed());
        // Cleared right before the dialog runs, so the flag covers this showing alone and pVerNota
        // can read it afterwards.
        gBoModificado = false;
        ModalRunner::run(this);
    } catch (...) {
        m_qryGnNotas->close();
        throw;
    }
    m_qryGnNotas->close();
}

// The time is taken once per showing; nothing here keeps it running while the window is open.
void TFrmNotas::fillStatusBar()
{
    m_statusUser->setText(FUsuario);
    m_statusTime->setText(FormatSettings::current().formatDateTime(Clock::now()));
}

// Notes --------------------------------------------------------------------------------------

void TFrmNotas::notesOpened(TDataSet* ds)
{
    for (const Label& l : kNoteLabels)
        if (TField* f = ds->findField(QLatin1String(l.field)))
            f->setDisplayLabel(QString::fromUtf8(l.label));
    // The handler is attached on open, before the user can edit, so that each change of the alert
    // flag brings its dependent columns into line.
    if (TField* f = ds->findField(QStringLiteral("ALE_NOTA")))
        f->OnChange = [this](TField* field) { alertChanged(field); };
    // The grid shows the priority by its name, as the combo does; editing keeps the code.
    if (TField* f = ds->findField(QStringLiteral("PRI_ALER"))) {
        f->OnGetText = [](TField* field, QString& text, bool displayText) {
            // The stored code is the starting text and stays in three cases: when the text is for
            // editing, when it is no number, and when the number has no name. Code "1" is
            // displayed as "Media", "7" stays "7", and an empty value stays empty.
            text = field->asString();
            if (!displayText)
                return;
            static const char* const names[] = {"Alta", "Media", "Baja"};
            bool ok = false;
            const int code = text.trimmed().toInt(&ok);
            if (ok && code >= 0 && code < 3)
                text = QLatin1String(names[code]);
        };
    }
}

// Fills the defaults of a new note. RMT_NOTA is left null on purpose: checkBeforeSave takes a null
// number as the sign that the note still needs one.
void TFrmNotas::newNote(TDataSet* ds)
{
    const QDateTime now = Clock::now();
    // The alert flag goes first because alertChanged answers "N" by writing "N" to MOS_NOTA; the
    // next line then sets the wanted "S". Swapped, the new note would end up with "N".
    setText(ds, "ALE_NOTA", QStringLiteral("N"));
    setText(ds, "MOS_NOTA", QStringLiteral("S"));
    setText(ds, "USU_NOTA", FUsuario);
    setText(ds, "USU_ALTE", FUsuario);
    setText(ds, "FOR_NOTA", FNombreForma);
    ds->fieldByName(QStringLiteral("FEC_NOTA"))->setAsDateTime(now);
    // "U" is the value behind "Usuario" in the type radio group; "G" would make the note generic.
    setText(ds, "TIP_ALER", QStringLiteral("U"));
    setText(ds, "ACT_USUA", FUsuario);
    setText(ds, "ACT_ESTA", QStringLiteral("A"));
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now);
    // Only a note on a field gets these columns. The value is stored twice: TEM_NOTA is the topic
    // the user may reword, while CON_CAMP has no edit control here and keeps the value.
    if (!FNombreCampo.isEmpty()) {
        setText(ds, "CAM_NOTA", FNombreCampo);
        setText(ds, "TEM_NOTA", FTemaCampo);
        setText(ds, "CON_CAMP", FTemaCampo);
    }
}

// Marks the row as modified and stamps it as soon as editing starts, before the user changes
// anything. The user who created the note stays in USU_NOTA.
void TFrmNotas::noteEdited(TDataSet* ds)
{
    setText(ds, "ACT_ESTA", QStringLiteral("M"));
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setValue(serverNow());
}

// Keeps the columns that depend on the alert flag consistent with it. This works on the dataset;
// enabling the controls is the job of alertClicked and noteChanged.
void TFrmNotas::alertChanged(TField* field)
{
    // A cleared flag is no decision by the user, so the dependent columns are left alone.
    if (field->isNull())
        return;
    TDataSet* ds = field->dataSet();
    // Both directions reset these two: an alert switched on again starts as not fulfilled and
    // without mail.
    setText(ds, "CUM_ALER", QStringLiteral("N"));
    setText(ds, "COR_ALER", QStringLiteral("N"));
    if (field->asString() == QLatin1String("N")) {
        setNull(ds, "FEC_ALER");
        setNull(ds, "PRI_ALER");
        setText(ds, "MOS_NOTA", QStringLiteral("N"));
    } else {
        setText(ds, "MOS_NOTA", QStringLiteral("S"));
        // Code 1 is "Media", the middle priority. The date is not proposed, so the user has to
        // enter one before checkBeforeSave accepts the alert.
        setText(ds, "PRI_ALER", QStringLiteral("1"));
    }
}

// Runs before the post; an exception here stops it and leaves the note open for correction. The
// checks come before the numbering, so a refused note does not get a number.
void TFrmNotas::checkBeforeSave(TDataSet* ds)
{
    if (ds->fieldByName(QStringLiteral("ALE_NOTA"))->asString() == QLatin1String("S")) {
        if (ds->fieldByName(QStringLiteral("FEC_ALER"))->isNull())
            throw Exception(QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!"));
        if (ds->fieldByName(QStringLiteral("PRI_ALER"))->isNull())
            throw Exception(QStringLiteral("No Existe Prioridad de Alerta!!"));
    }
    if (ds->fieldByName(QStringLiteral("TEM_NOTA"))->isNull())
        throw Exception(QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!"));
    TField* number = ds->fieldByName(QStringLiteral("RMT_NOTA"));
    // Only a new note arrives without a number. An edited one keeps its own, which its file and
    // mail rows refer to.
    if (number->isNull()) {
        NotesQuery::maxNumber(ds->fieldByName(QStringLiteral("FOR_NOTA"))->asString()).applyTo(m_qryTemporal);
        m_qryTemporal->open();
        TField* max = m_qryTemporal->fieldByName(QStringLiteral("RMT_NOTA"));
        // Numbers run separately per form. With 7 as the highest the next is 8; a form without
        // notes yields null from MAX, and its first note becomes 1.
        const int next = max->isNull() ? 1 : int(var::toInt64(max->value())) + 1;
        m_qryTemporal->close();
        number->setAsInteger(next);
    }
    // Remembered for newMailRow, which stamps this number on the mail rows of the note.
    FRMT_NOTA = number->asInteger();
}

void TFrmNotas::noteSaved(TDataSet* ds)
{
    // Applied here rather than after the post returns, so that the mail goes out for a
    // note the database holds.
    if (m_qryGnNotas->changeCount() > 0)
        m_qryGnNotas->applyUpdates(-1);
    if (ds->fieldByName(QStringLiteral("COR_ALER"))->asString() == QLatin1String("S") && OnEnviarCorreo) {
        // The mail code gets the whole window and may move through its datasets, so the bound
        // controls are held still meanwhile. They must be released on both ways out, or the window
        // would stop following the data.
        ds->disableControls();
        try {
            OnEnviarCorreo(this);
        } catch (...) {
            ds->enableControls();
            throw;
        }
        ds->enableControls();
    }
    gBoModificado = true;
}

// Asks for confirmation and removes the file rows of the note before the note itself goes. Abort
// stops the deletion of the note too. Both questions come before the first row is touched, so a
// "no" to either leaves everything as it was.
void TFrmNotas::deleteNote(TDataSet*)
{
    IDialogService& dialogs = DialogService::instance();
    if (dialogs.messageBox(FTituloForma, QStringLiteral("Desea Eliminar el Registro?"), MsgIcon::Confirmation,
                           MsgButtons::YesNo) != MsgButton::Yes)
        Abort();
    // With no files there is nothing more to ask, and the deletion of the note goes ahead.
    if (!m_qryGnNfile->active() || m_qryGnNfile->isEmpty())
        return;
    if (dialogs.messageBox(FTituloForma,
                           QStringLiteral("La nota seleccionada contiene archivos asociados que serán eliminados.\r"
                                          "Desea continuar?"),
                           MsgIcon::Confirmation, MsgButtons::YesNo) != MsgButton::Yes)
        Abort();
    // While this is set, fileDeleted does not send each row by itself; the loop empties the
    // dataset locally and the single applyUpdates after it sends the lot. It is reset on failure
    // as well, or later single deletions would stay unsent.
    m_deletingFiles = true;
    try {
        while (!m_qryGnNfile->isEmpty()) {
            m_qryGnNfile->last();
            m_qryGnNfile->deleteRecord();
        }
        m_qryGnNfile->applyUpdates(-1);
    } catch (...) {
        m_deletingFiles = false;
        throw;
    }
    m_deletingFiles = false;
}

// Runs whenever another note becomes current, including the first one after opening, and brings
// the mail rows, the files and the alert controls along with it.
void TFrmNotas::noteChanged(TDataSet* ds)
{
    TField* number = ds->findField(QStringLiteral("RMT_NOTA"));
    // A new note has no number yet; FRMT_NOTA then keeps its value until checkBeforeSave assigns
    // one.
    if (number && !number->isNull())
        FRMT_NOTA = number->asInteger();
    loadMailRows();
    loadFiles();
    if (m_built)
        updateAlertControls(ds->fieldByName(QStringLiteral("ALE_NOTA"))->asString() == QLatin1String("S"));
}

// Alert controls -----------------------------------------------------------------------------

void TFrmNotas::alertClicked()
{
    // Handles the check box on screen: it enables or disables the alert controls and shows the
    // priority that alertChanged writes to the data, "1" when on and none when off.
    const bool on = m_chkAlerta->checked();
    updateAlertControls(on);
    if (on)
        m_cmbPrioridad->selectCode(QStringLiteral("1"));
    else
        m_cmbPrioridad->setCurrentIndex(-1);
}

// Enables the controls that make sense only for an alert. It uses all six without a null check, so
// they must have been created before the first call.
void TFrmNotas::updateAlertControls(bool alert)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_chkCumplida, m_chkCorreo, m_chkMostrar, m_edtFecha, m_btnFecha,
                                                      m_cmbPrioridad})
        w->setEnabled(alert);
    // The date field also changes its ground, to the button colour when off. The colour is taken
    // from the window's palette and not from the field's, which this very method has altered
    // earlier.
    QPalette p = m_edtFecha->palette();
    p.setColor(QPalette::Base, alert ? palette().color(QPalette::Active, QPalette::Base)
                                     : palette().color(QPalette::Active, QPalette::Button));
    m_edtFecha->setPalette(p);
}

// Files --------------------------------------------------------------------------------------

void TFrmNotas::loadFiles()
{
    // Before a notes dataset has its columns there is no form field to read, so the form name
    // given by the caller is used.
    const TField* form = m_qryGnNotas->findField(QStringLiteral("FOR_NOTA"));
    const TField* number = m_qryGnNotas->findField(QStringLiteral("RMT_NOTA"));
    NotesQuery q = NotesQuery::files(form ? form->asString() : FNombreForma, 0);
    // The 0 passed above is a placeholder. The second parameter is the note number, and for a note
    // without one it becomes null, so the query is not run for a note number 0. This relies on the
    // order of the parameters in NotesQuery::files.
    q.params[1].second = number && !number->isNull() ? QVariant(number->asInteger()) : var::null();
    q.applyTo(m_qryGnNfile);
    m_qryGnNfile->open();
}

void TFrmNotas::newFile(TDataSet* ds)
{
    setText(ds, "ACT_USUA", FUsuario);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setValue(serverNow());
    setText(ds, "ACT_ESTA", QStringLiteral("A"));
    // Form and number are copied from the current note; they are what ties the file row to it when
    // loadFiles selects by both.
    ds->fieldByName(QStringLiteral("FOR_NOTA"))->setValue(m_qryGnNotas->fieldByName(QStringLiteral("FOR_NOTA"))->value());
    ds->fieldByName(QStringLiteral("RMT_NOTA"))->setValue(m_qryGnNotas->fieldByName(QStringLiteral("RMT_NOTA"))->value());
}

void TFrmNotas::fileEdited(TDataSet* ds)
{
    setText(ds, "ACT_USUA", FUsuario);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setValue(serverNow());
    setText(ds, "ACT_ESTA", QStringLiteral("A"));
}

// Sends the saved row, then reads the list again so that the grid shows what the database holds.
void TFrmNotas::fileSaved(TDataSet*)
{
    m_qryGnNfile->applyUpdates(-1);
    loadFiles();
}

// A row deleted by the user is sent at once. During deleteNote the rows are collected and sent
// together at the end of its loop.
void TFrmNotas::fileDeleted(TDataSet*)
{
    if (!m_deletingFiles)
        m_qryGnNfile->applyUpdates(-1);
}

// Answers the ellipsis button of the path column. Cancelling the dialog returns before the row is
// put into edit, so it leaves the data unchanged.
void TFrmNotas::chooseFile()
{
    try {
        TField* path = m_qryGnNfile->fieldByName(QStringLiteral("RUT_FILE"));
        FileRequest request;
        request.caption = QStringLiteral("Archivo a Adicionar");
        // The dialog starts from the path already stored; a null path gives it an empty name.
        request.fileName = path->isNull() ? QString() : path->asString().trimmed();
        const std::optional<QString> chosen = DialogService::instance().openFile(request);
        if (!chosen)
            return;
        // The row may already be in edit or insert state, and calling edit() is needed only when
        // it is merely being browsed.
        if (!isEditing(m_qryGnNfile))
            m_qryGnNfile->edit();
        m_qryGnNfile->fieldByName(QStringLiteral("RUT_FILE"))->setAsString(chosen->trimmed());
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        DialogService::instance().messageBox(kFilesCaption,
                                             QStringLiteral("Error al Eliminar la Especificación del Archivo: ") + e.message(),
                                             MsgIcon::Error, MsgButtons::Ok);
    }
}

// Opens the file of the current row with the program the system has for it. Without an open
// dataset or a path it does nothing, since the button and the double click are available on an
// empty list too.
void TFrmNotas::openFile()
{
    if (!m_qryGnNfile->active())
        return;
    TField* path = m_qryGnNfile->findField(QStringLiteral("RUT_FILE"));
    if (!path || path->isNull())
        return;
    const QString file = path->asString().trimmed();
    // Both ways of failing, a false result and an exception, end in this text, so that one message
    // box below serves them both.
    QString error;
    try {
        if (!Shell::instance().openDocument(file))
            error = QStringLiteral("No se pudo abrir \"%1\".").arg(file);
    } catch (const Exception& e) {
        error = e.message();
    }
    if (!error.isEmpty())
        DialogService::instance().messageBox(kFilesCaption, QStringLiteral("Error al Abrir el Archivo: ") + error,
                                             MsgIcon::Error, MsgButtons::Ok);
}

// Mail detail rows ---------------------------------------------------------------------------

void TFrmNotas::loadMailRows()
{
    const TField* form = m_qryGnNotas->findField(QStringLiteral("FOR_NOTA"));
    const TField* number = m_qryGnNotas->findField(QStringLiteral("RMT_NOTA"));
    NotesQuery q = NotesQuery::mailRows(form ? form->asString() : FNombreForma, 0);
    // Same replacement as in loadFiles: the second parameter takes the number of the current note,
    // or null while it has none.
    q.params[1].second = number && !number->isNull() ? QVariant(number->asInteger()) : var::null();
    q.applyTo(m_qryGnConot);
    m_qryGnConot->open();
}

// Mail rows carry the number of the note, and a new note gets that number only on saving. So while
// the note is being edited or inserted, rows can be neither added nor changed; the note has to be
// posted or cancelled first.
void TFrmNotas::refuseWhileEditingNote(TDataSet*)
{
    if (isEditing(m_qryGnNotas))
        Abort();
}

void TFrmNotas::newMailRow(TDataSet* ds)
{
    setText(ds, "FOR_NOTA", FNombreForma);
    setText(ds, "ACT_USUA", FUsuario);
    setText(ds, "ACT_ESTA", QStringLiteral("A"));
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setValue(serverNow());
    // This is the number last set by noteChanged or checkBeforeSave, so the row belongs to the
    // note on display.
    ds->fieldByName(QStringLiteral("RMT_NOTA"))->setAsInteger(FRMT_NOTA);
}

namespace {

// The contracts of an employee number in every company, with the employee's name there.
const QString kEmployeeContracts = QStringLiteral(
    "SELECT C.COD_EMPR, C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, C.IND_ACTI FROM BI_EMPLE E, NM_CONTR C "
    "WHERE E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL AND C.COD_EMPL = :COD_EMPL");

} // namespace

// Fills the company from the employee number. An employee may have contracts in several companies;
// the first active one found decides. Without an active contract COD_EMPR keeps whatever it held.
void TFrmNotas::mailEmployeeChanged(TField* field)
{
    if (field->isNull())
        return;
    const double employee = field->asFloat();
    m_qryValidar->close();
    m_qryValidar->setCommandText(kEmployeeContracts);
    m_qryValidar->params().paramByName(QStringLiteral("COD_EMPL")).setAsFloat(employee);
    m_qryValidar->open();
    // Position 0 is COD_EMPR in kEmployeeContracts, so a change in the order of its columns must
    // be followed here.
    if (m_qryValidar->locate(QStringLiteral("COD_EMPL;IND_ACTI"), QVariantList{employee, QStringLiteral("A")}))
        field->dataSet()->fieldByName(QStringLiteral("COD_EMPR"))->setValue(m_qryValidar->fields().value(0)->value());
    m_qryValidar->close();
}

// Runs for each mail row that is calculated. A row without an employee number is left without a
// name and costs no query.
void TFrmNotas::mailRowCalcFields(TDataSet* ds)
{
    TField* employee = ds->findField(QStringLiteral("COD_EMPL"));
    if (!employee || employee->isNull())
        return;
    TField* company = ds->findField(QStringLiteral("COD_EMPR"));
    ds->fieldByName(QStringLiteral("DtfNmbEmpleado"))
        ->setAsString(employeeName(company ? company->value() : QVariant(), employee->asFloat()));
}

// Uses a dataset of its own, because calculated fields can be asked for while mailEmployeeChanged
// is still working with m_qryValidar. Only the server is borrowed from there. Returns an empty
// string when no contract matches.
QString TFrmNotas::employeeName(const QVariant& company, double employee)
{
    SClientDataSet q;
    q.setRemoteServer(m_qryValidar->remoteServerComponent());
    q.setProviderName(QStringLiteral("DtsPTemporal"));
    q.setCommandText(kEmployeeContracts);
    q.params().paramByName(QStringLiteral("COD_EMPL")).setAsFloat(employee);
    q.open();
    // The name of the company the row names, from its active contract there (another of
    // that company when none is active); a row without company, as entering the number
    // fills it: the first active contract.
    const QString active = QStringLiteral("A");
    const bool found = var::isNullOrEmpty(company)
        ? q.locate(QStringLiteral("COD_EMPL;IND_ACTI"), QVariantList{employee, active})
        : q.locate(QStringLiteral("COD_EMPR;COD_EMPL;IND_ACTI"), QVariantList{company, employee, active})
            || q.locate(QStringLiteral("COD_EMPR;COD_EMPL"), QVariantList{company, employee});
    if (!found)
        return QString();
    // Surname first, then the given name, each trimmed of padding: "PEREZ  " and "ANA  " give
    // "PEREZ ANA".
    return q.fieldByName(QStringLiteral("APE_EMPL"))->asString().trimmed() + QLatin1Char(' ')
        + q.fieldByName(QStringLiteral("NOM_EMPL"))->asString().trimmed();
}

// Printing -----------------------------------------------------------------------------------

void TFrmNotas::printNotes()
{
    // The print window belongs to the top-level window of the caller; a form without a parent
    // passes null.
    QWidget* appWindow = parentWidget() ? parentWidget()->window() : nullptr;
    const CompanionDataLink notesData(m_qryGnNotas->remoteServerComponent());
    // The statement text of the current showing is handed over, so the print covers the notes on
    // display, a single note included. The data link is a local object and lasts until this call
    // returns.
    THwNotaLibrary::pImprimirNota(appWindow, notesData.data(), FUsuario, FNombreForma, FNombreCampo, FTemaCampo,
                                  FAliasName, m_qryGnNotas->commandText());
}

// Time for the audit stamps, asked from the server so that stamps from different workstations
// agree. Without a server the local clock has to do.
QVariant TFrmNotas::serverNow() const
{
    TCustomRemoteServer* server = m_qryGnNotas->remoteServerComponent();
    if (!server)
        return Clock::now();
    QVariantList none;
    return server->appServer()->call(QStringLiteral("BuscarFechaServidor"), none);
}

// Layout -------------------------------------------------------------------------------------

void TFrmNotas::setGridView(bool on)
{
    // Called before the first showing, this creates the window, so the widgets below exist in any
    // case.
    buildWindow();
    m_views->setCurrentIndex(on ? 1 : 0);
    // The button state is set here and not left to the click, because showNotes also switches the
    // view from code.
    m_btnGrid->setDown(on);
}

bool TFrmNotas::gridView() const
{
    // Until buildWindow has run there is no view stack, and the answer is false.
    return m_views && m_views->currentIndex() == 1;
}

void TFrmNotas::buildWindow()
{
    // The window is built once and used again for later showings; a second pass would add a second
    // set of widgets.
    if (m_built)
        return;
    m_built = true;
    setModal(true);
    resize(640, 520);
    auto* root = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(Glyphs::image(QStringLiteral("NOTASB"), 0, 28));
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Notas"), this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 4);
    title->setFont(tf);
    header->addWidget(title);
    m_navigator = new TDBNavigator(this);
    m_navigator->setObjectName(QStringLiteral("DBNavNotas"));
    m_navigator->setDataSource(m_dtsNotas);
    // The navigator's own question is switched off because deleteNote asks, and otherwise the user
    // would have to confirm twice.
    m_navigator->setConfirmDelete(false);
    m_navigator->setFlat(true);
    header->addWidget(m_navigator, 1);
    m_btnGrid = new TSpeedButton(this);
    m_btnGrid->setObjectName(QStringLiteral("BtnGrilla"));
    m_btnGrid->setCheckable(true);
    // A group number makes the button stay down when pressed; with AllowAllUp, as the only one of
    // its group, it can also be released again.
    m_btnGrid->setGroupIndex(1);
    m_btnGrid->setAllowAllUp(true);
    m_btnGrid->setHint(QStringLiteral("Ver todas las notas"));
    m_btnGrid->loadGlyph(QStringLiteral("formatabla"));
    m_btnGrid->OnClick = [this] { setGridView(!gridView()); };
    header->addWidget(m_btnGrid);
    m_btnPrint = new TSpeedButton(this);
    m_btnPrint->setObjectName(QStringLiteral("BtnImprimir"));
    m_btnPrint->setHint(QStringLiteral("Imprimir"));
    m_btnPrint->loadGlyph(QStringLiteral("imprimir"));
    m_btnPrint->OnClick = [this] { printNotes(); };
    header->addWidget(m_btnPrint);
    root->addLayout(header);

    auto* topic = new QHBoxLayout;
    topic->addWidget(new QLabel(QStringLiteral("Tema"), this));
    m_edtTema = new TDBEdit(this);
    m_edtTema->setObjectName(QStringLiteral("EdtTema"));
    m_edtTema->setDataSource(m_dtsNotas);
    m_edtTema->setDataField(QStringLiteral("TEM_NOTA"));
    topic->addWidget(m_edtTema, 1);
    root->addLayout(topic);

    // Index 0 holds the tabbed pages and index 1 the grid. setGridView and gridView depend on this
    // order of addWidget calls.
    m_views = new QStackedWidget(this);
    m_pages = new NotesTabWidget(m_views);
    m_pages->setObjectName(QStringLiteral("PgcNotas"));
    m_pages->addTab(buildNotesPage(), QStringLiteral("Notas"));
    m_pages->addTab(buildTextPage(), QStringLiteral("Texto"));
    m_pages->addTab(buildFilesPage(), QStringLiteral("Archivos"));
    m_views->addWidget(m_pages);
    m_gridNotas = new TDBGrid(m_views);
    m_gridNotas->setObjectName(QStringLiteral("DBGridNotas"));
    m_gridNotas->setDataSource(m_dtsNotas);
    // The grid is for looking over all the notes; changes are made on the pages, where the alert
    // controls follow the data.
    m_gridNotas->setReadOnly(true);
    for (const char* f : {"TEM_NOTA", "ALE_NOTA", "FEC_ALER", "CUM_ALER", "PRI_ALER", "COR_ALER", "FEC_NOTA", "DES_NOT1",
                          "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"})
        m_gridNotas->columns()->add()->setFieldName(QLatin1String(f));
    m_views->addWidget(m_gridNotas);
    root->addWidget(m_views, 1);

    m_status = new QStatusBar(this);
    m_statusUser = new QLabel(m_status);
    m_statusCaption = new QLabel(QStringLiteral("Notas / Alertas"), m_status);
    m_statusTime = new QLabel(m_status);
    m_status->addWidget(m_statusUser);
    m_status->addWidget(m_statusCaption, 1);
    m_status->addPermanentWidget(m_statusTime);
    root->addWidget(m_status);
}

// Builds the first tab: type, alternate user, the five text lines and the alert box. Nearly all
// the controls are bound to the notes dataset, so they follow the current note by themselves.
QWidget* TFrmNotas::buildNotesPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    m_rgTipo = new TDBRadioGroup(page);
    m_rgTipo->setObjectName(QStringLiteral("RgTipo"));
    m_rgTipo->setCaption(QStringLiteral("  Tipo  "));
    m_rgTipo->setItems({QStringLiteral("Genérica"), QStringLiteral("Usuario")});
    // The values pair with the captions by position: "G" is stored for "Genérica" and "U" for
    // "Usuario".
    m_rgTipo->setValues({QStringLiteral("G"), QStringLiteral("U")});
    m_rgTipo->setDataSource(m_dtsNotas);
    m_rgTipo->setDataField(QStringLiteral("TIP_ALER"));
    grid->addWidget(m_rgTipo, 0, 0);

    auto* alternate = new QGroupBox(QStringLiteral("Usuario Alterno"), page);
    auto* al = new QVBoxLayout(alternate);
    // Filled by showNotes at each showing: the combo displays the user's name and stores the code.
    m_cmbUsuario = new NotesCodeCombo(alternate);
    m_cmbUsuario->setObjectName(QStringLiteral("CmbUsuarioAlterno"));
    m_cmbUsuario->setDataSource(m_dtsNotas);
    m_cmbUsuario->setDataField(QStringLiteral("USU_ALTE"));
    al->addWidget(m_cmbUsuario);
    grid->addWidget(alternate, 0, 1);

    auto* lines = new QGroupBox(QStringLiteral(" Notas "), page);
    auto* ll = new QGridLayout(lines);
    for (int i = 0; i < 5; ++i) {
        ll->addWidget(new QLabel(QStringLiteral("%1:").arg(i + 1), lines), i, 0);
        auto* e = new TDBEdit(lines);
        e->setObjectName(QStringLiteral("EdtNota%1").arg(i + 1));
        e->setDataSource(m_dtsNotas);
        // The loop counts from 0 and the columns from 1, so i = 0 is bound to DES_NOT1 and i = 4
        // to DES_NOT5.
        e->setDataField(QStringLiteral("DES_NOT%1").arg(i + 1));
        ll->addWidget(e, i, 1);
    }
    grid->addWidget(lines, 1, 0, 1, 2);

    auto* alert = new QGroupBox(page);
    auto* agl = new QGridLayout(alert);
    // Makes a check box that stores "S" or "N", the values alertChanged, checkBeforeSave and
    // noteSaved compare with.
    auto box = [&](const char* caption, const char* field) {
        auto* c = new TDBCheckBox(alert);
        c->setObjectName(QStringLiteral("Chk") + QLatin1String(field));
        c->setCaption(QString::fromUtf8(caption));
        c->setValueChecked(QStringLiteral("S"));
        c->setValueUnchecked(QStringLiteral("N"));
        c->setDataSource(m_dtsNotas);
        c->setDataField(QLatin1String(field));
        return c;
    };
    m_chkAlerta = box("Alertas", "ALE_NOTA");
    m_chkAlerta->OnClick = [this](TDBCheckBox*) { alertClicked(); };
    agl->addWidget(m_chkAlerta, 0, 0);
    agl->addWidget(new QLabel(QStringLiteral("Fecha"), alert), 0, 1);
    m_edtFecha = new TDBEdit(alert);
    m_edtFecha->setObjectName(QStringLiteral("EdtFechaAlerta"));
    m_edtFecha->setDataSource(m_dtsNotas);
    m_edtFecha->setDataField(QStringLiteral("FEC_ALER"));
    agl->addWidget(m_edtFecha, 0, 2);
    m_btnFecha = new TKsFecha(alert);
    m_btnFecha->setDataSource(m_dtsNotas);
    m_btnFecha->setDatField(QStringLiteral("FEC_ALER"));
    agl->addWidget(m_btnFecha, 0, 3);
    agl->addWidget(new QLabel(QStringLiteral("Prioridad"), alert), 1, 1);
    m_cmbPrioridad = new NotesCodeCombo(alert);
    m_cmbPrioridad->setObjectName(QStringLiteral("CmbPrioridad"));
    m_cmbPrioridad->setIconSize(QSize(16, 16));
    const char* priorities[] = {"Alta", "Media", "Baja"};
    // The position in the list is also the stored code: 0 for "Alta", 1 for "Media", 2 for "Baja".
    // The names in notesOpened follow the same order, and the two must be changed together.
    for (int i = 0; i < 3; ++i)
        m_cmbPrioridad->addCode(QLatin1String(priorities[i]), QString::number(i),
                                priorityIcon(i));
    m_cmbPrioridad->setDataSource(m_dtsNotas);
    m_cmbPrioridad->setDataField(QStringLiteral("PRI_ALER"));
    agl->addWidget(m_cmbPrioridad, 1, 2, 1, 2);
    m_chkCumplida = box("Cumplida", "CUM_ALER");
    m_chkMostrar = box("Mostrar ", "MOS_NOTA");
    m_chkCorreo = box("Correo", "COR_ALER");
    agl->addWidget(m_chkCumplida, 2, 0);
    agl->addWidget(m_chkMostrar, 2, 1);
    agl->addWidget(m_chkCorreo, 2, 2);
    grid->addWidget(alert, 2, 0, 1, 2);
    // Starts with the alert controls off until a note is loaded. It stands at the end because all
    // six controls have to exist by now.
    updateAlertControls(false);
    return page;
}

// Builds the second tab, a memo for the long text in LIT_NOTA, apart from the five short lines of
// the first tab.
QWidget* TFrmNotas::buildTextPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    m_memo = new TDBMemo(page);
    m_memo->setObjectName(QStringLiteral("MemTexto"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setDataSource(m_dtsNotas);
    m_memo->setDataField(QStringLiteral("LIT_NOTA"));
    l->addWidget(m_memo);
    return page;
}

// Builds the third tab with the files of the current note. Its navigator and grid work on the file
// dataset, so posting or deleting here goes through fileSaved and fileDeleted and not through the
// events of the note.
QWidget* TFrmNotas::buildFilesPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    m_filesNavigator = new TDBNavigator(page);
    m_filesNavigator->setObjectName(QStringLiteral("DBNavArchivos"));
    m_filesNavigator->setDataSource(m_dtsNfile);
    m_filesNavigator->setVisibleButtons({TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit,
                                         TNavigateBtn::nbPost, TNavigateBtn::nbCancel});
    bar->addWidget(m_filesNavigator);
    m_btnAbrir = new QPushButton(QStringLiteral("&Abrir"), page);
    m_btnAbrir->setObjectName(QStringLiteral("BtnAbrir"));
    connect(m_btnAbrir, &QPushButton::clicked, this, [this] { openFile(); });
    bar->addWidget(m_btnAbrir);
    bar->addStretch(1);
    l->addLayout(bar);
    m_gridFiles = new TDBGrid(page);
    m_gridFiles->setObjectName(QStringLiteral("DBGridArchivos"));
    m_gridFiles->setDataSource(m_dtsNfile);
    m_gridFiles->columns()->add()->setFieldName(QStringLiteral("DES_FILE"));
    TColumn* path = m_gridFiles->columns()->add();
    path->setFieldName(QStringLiteral("RUT_FILE"));
    // The ellipsis button in the path cell leads to chooseFile, while a double click on the grid
    // opens the file, as the button above does.
    path->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    m_gridFiles->OnEditButtonClick = [this](TDBGrid*) { chooseFile(); };
    m_gridFiles->OnDblClick = [this](TDBGrid*) { openFile(); };
    l->addWidget(m_gridFiles, 1);
    return page;
}

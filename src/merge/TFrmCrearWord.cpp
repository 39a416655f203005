/*
 * Lets the user pick fields of the open query gQrPrinc, writes their data to a file for a mail
 * merge, opens or creates the template document, and stores the definition as a row of GN_CWORD.
 * The path through the dialog is generar, then plantilla, then GuardarReporte, which insists that
 * both files exist. The two lists carry the choice: each entry shows a label and keeps the field
 * name in Qt::UserRole, and the order of the chosen list is the order of the fields in the file.
 * File naming, line building and path checks are left to WordMergeFiles.
 */
#include "merge/TFrmCrearWord.h"

#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "dialogs/TFrmInfoP50.h"
#include "merge/WordMergeFiles.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kStatement = QStringLiteral("SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR");

// Qt keeps override cursors on a stack, so each set needs exactly one restore. Doing it in the
// destructor covers the exceptions that generar throws as well as its normal end.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString withSeparator(QString folder)
{
    folder = folder.trimmed();
    // An empty folder stays empty. Adding a separator to it would turn "data.txt" into
    // "/data.txt", a file in the root folder.
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QToolButton* folderButton(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Seleccionar Carpeta"));
    return b;
}

QPushButton* moveButton(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setFixedWidth(36);
    return b;
}

} // namespace

// Prepares the definitions data set but does not open it, so building the dialog runs no query.
// The connection is kept as a plain pointer that the dialog does not delete; serverNow and the
// data sets use it, so it must outlive them.
TFrmCrearWord::TFrmCrearWord(QWidget* owner, TCustomRemoteServer* connection) : QDialog(owner), m_connection(connection)
{
    setObjectName(QStringLiteral("FrmCrearWord"));
    m_cdsCWord = new SClientDataSet(this);
    m_cdsCWord->setName(QStringLiteral("CdsCWord"));
    m_cdsCWord->setProviderName(QStringLiteral("DtsPCWord"));
    m_cdsCWord->setRemoteServer(connection);
    m_cdsCWord->setCommandText(kStatement);
    buildLayout();
}

TFrmCrearWord::~TFrmCrearWord() = default;

// Builds the widgets and wires them up. The object names are set by hand, so code that looks a
// widget up by name depends on them.
void TFrmCrearWord::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("<b>Generación de Datos</b><br>para Combinación con Word"), this);
    heading->setObjectName(QStringLiteral("LblTitulo"));
    heading->setAlignment(Qt::AlignCenter);
    root->addWidget(heading);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Campos Disponibles"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Campos Seleccionados"), this), 0, 2);
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("LstDisponibles"));
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen = new QListWidget(this);
    m_chosen->setObjectName(QStringLiteral("LstSeleccionados"));
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lists->addWidget(m_available, 1, 0);
    lists->addWidget(m_chosen, 1, 2);
    auto* moves = new QVBoxLayout;
    QPushButton* some = moveButton(this, QStringLiteral("BtnSeleccionar"), QStringLiteral(">"), QStringLiteral("Seleccionar Algunos"));
    QPushButton* all = moveButton(this, QStringLiteral("BtnSeleccionarTodos"), QStringLiteral(">>"), QStringLiteral("Seleccionar Todos"));
    QPushButton* back = moveButton(this, QStringLiteral("BtnDisponer"), QStringLiteral("<"), QStringLiteral("Disponer Algunos"));
    QPushButton* backAll = moveButton(this, QStringLiteral("BtnDisponerTodos"), QStringLiteral("<<"), QStringLiteral("Disponer Todos"));
    moves->addStretch(1);
    for (QPushButton* b : {some, all, back, backAll})
        moves->addWidget(b);
    moves->addStretch(1);
    lists->addLayout(moves, 1, 1);
    root->addLayout(lists, 1);
    // Handlers that can throw, such as generar and GuardarReporte, are wired through
    // UiErrors::connect, because Qt does not support an exception leaving a slot. A new handler
    // that throws belongs there too; the plain connect is used only for closing the dialog.
    UiErrors::connect(some, &QPushButton::clicked, this, [this] { moveSelected(m_available, true); });
    UiErrors::connect(all, &QPushButton::clicked, this, [this] { moveAll(true); });
    UiErrors::connect(back, &QPushButton::clicked, this, [this] { moveSelected(m_chosen, false); });
    UiErrors::connect(backAll, &QPushButton::clicked, this, [this] { moveAll(false); });
    // A plain double-click has already selected the entry, so the same move as the ">" button
    // serves here.
    UiErrors::connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(m_available, true); });
    UiErrors::connect(m_chosen, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(m_chosen, false); });

    auto* names = new QGridLayout;
    names->addWidget(new QLabel(QStringLiteral("Nombre :"), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EdtNombre"));
    m_name->setMaxLength(50);
    names->addWidget(m_name, 0, 1, 1, 3);
    names->addWidget(new QLabel(QStringLiteral("Archivo de Datos:"), this), 1, 0);
    m_dataFolder = new QLineEdit(this);
    m_dataFolder->setObjectName(QStringLiteral("EdtCarpetaDatos"));
    m_dataName = new QLineEdit(this);
    m_dataName->setObjectName(QStringLiteral("EdtArchivoDatos"));
    QToolButton* dataFolder = folderButton(this, QStringLiteral("BtnCarpetaDatos"));
    names->addWidget(m_dataFolder, 1, 1);
    names->addWidget(m_dataName, 1, 2);
    names->addWidget(dataFolder, 1, 3);
    names->addWidget(new QLabel(QStringLiteral("Archivo Plantilla:"), this), 2, 0);
    m_templateFolder = new QLineEdit(this);
    m_templateFolder->setObjectName(QStringLiteral("EdtCarpetaPlantilla"));
    m_templateName = new QLineEdit(this);
    m_templateName->setObjectName(QStringLiteral("EdtArchivoPlantilla"));
    QToolButton* templateFolder = folderButton(this, QStringLiteral("BtnCarpetaPlantilla"));
    names->addWidget(m_templateFolder, 2, 1);
    names->addWidget(m_templateName, 2, 2);
    names->addWidget(templateFolder, 2, 3);
    root->addLayout(names);
    UiErrors::connect(dataFolder, &QToolButton::clicked, this, [this] { chooseFolder(m_dataFolder); });
    UiErrors::connect(templateFolder, &QToolButton::clicked, this, [this] { chooseFolder(m_templateFolder); });

    auto* buttons = new QHBoxLayout;
    m_generar = new QPushButton(QStringLiteral("&Generar"), this);
    m_generar->setObjectName(QStringLiteral("BtnGenerar"));
    m_plantilla = new QPushButton(QStringLiteral("&Plantilla"), this);
    m_plantilla->setObjectName(QStringLiteral("BtnPlantilla"));
    m_plantilla->setIcon(Glyphs::icon(QStringLiteral("word")));
    m_guardar = new QPushButton(QStringLiteral("&Guardar"), this);
    m_guardar->setObjectName(QStringLiteral("BtnGuardar"));
    m_guardar->setToolTip(QStringLiteral("Guardar en el Menú"));
    m_salir = new QPushButton(QStringLiteral("&Salir"), this);
    m_salir->setObjectName(QStringLiteral("BtnSalir"));
    // Both stay off until generar has finished, since a template or a saved definition needs a
    // data file. GuardarReporte switches them off again after a save.
    m_plantilla->setEnabled(false);
    m_guardar->setEnabled(false);
    for (QPushButton* b : {m_generar, m_plantilla, m_guardar, m_salir}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    UiErrors::connect(m_generar, &QPushButton::clicked, this, [this] { generar(); });
    UiErrors::connect(m_plantilla, &QPushButton::clicked, this, [this] { plantilla(); });
    UiErrors::connect(m_guardar, &QPushButton::clicked, this, [this] { GuardarReporte(); });
    connect(m_salir, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 480);
}

// Reads the definitions stored for the program in gStNombProg. The data set is closed first
// because a query takes its parameter when it opens; calling this again therefore rereads the rows
// and drops whatever was being edited.
void TFrmCrearWord::abrirDefiniciones()
{
    m_cdsCWord->close();
    m_cdsCWord->params().paramByName(QStringLiteral("FORCWOR")).setValue(gStNombProg);
    m_cdsCWord->open();
}

// Fills the name fields with suggestions built from one number, so that the definition, its data
// file and its template belong together. Call it after abrirDefiniciones: with the data set closed
// the list of used numbers is empty and the suggestion ignores what is stored. The number serves
// the names only; the row itself is numbered when it is saved.
void TFrmCrearWord::prepararNombres()
{
    QList<int> used;
    if (m_cdsCWord->active()) {
        const int f = int(m_cdsCWord->fields().indexOf(m_cdsCWord->fieldByName(QStringLiteral("RMT_CWOR"))));
        for (int row = 0; row < m_cdsCWord->recordCount(); ++row)
            used << m_cdsCWord->valueAt(row, f).toInt();
    }
    const int n = WordMergeFiles::suggestedNumber(used);
    const QString folder = WordMergeFiles::defaultFolder();
    m_name->setText(WordMergeFiles::defaultName(n));
    m_dataFolder->setText(folder);
    m_templateFolder->setText(folder);
    m_dataName->setText(WordMergeFiles::dataFileName(n, gStForma));
    m_templateName->setText(WordMergeFiles::templateFileName(n, gStForma));
}

// Starts the choice afresh from the fields of gQrPrinc, with gBoUsuaAudi passed on to decide which
// ones are offered. Without a query both lists end up empty.
void TFrmCrearWord::CargarCampos()
{
    m_available->clear();
    m_chosen->clear();
    if (!gQrPrinc)
        return;
    for (const WordMergeFiles::FieldEntry& e : WordMergeFiles::availableFields(*gQrPrinc, gBoUsuaAudi)) {
        // Giving the list as parent adds the entry to it and makes the list its owner.
        auto* item = new QListWidgetItem(e.label, m_available);
        // The label is for the user; all later steps take the field name from here.
        item->setData(Qt::UserRole, e.name);
    }
}

// Moves one entry from the available list to the end of the chosen one. takeItem gives up
// ownership and returns null for a row that does not exist, in which case nothing happens; addItem
// passes ownership to the other list.
void TFrmCrearWord::SeleccionarCampo(int pSmItem)
{
    if (QListWidgetItem* item = m_available->takeItem(pSmItem))
        m_chosen->addItem(item);
}

void TFrmCrearWord::DisponerCampo(int pSmItem)
{
    QListWidgetItem* item = m_chosen->takeItem(pSmItem);
    if (!item)
        return;
    // Some fields do not go back to the available list. takeItem has already detached the entry,
    // so it has no owner and must be deleted here.
    if (WordMergeFiles::dropsWhenReturned(item->data(Qt::UserRole).toString()))
        delete item;
    else
        m_available->addItem(item);
}

// Moves the selected entries of one list to the other. The flag must fit the list:
// SeleccionarCampo takes from m_available and DisponerCampo from m_chosen, so another pairing
// would use row numbers of the wrong list.
void TFrmCrearWord::moveSelected(QListWidget* from, bool choose)
{
    // In the order the entries are listed.
    QList<QListWidgetItem*> picked;
    // The entries are collected before the first one moves, because taking a row shifts those
    // below it: with rows 1 and 3 selected, taking row 1 turns row 3 into row 2. That is also why
    // the row is asked for again at each move.
    for (int r = 0; r < from->count(); ++r)
        if (from->item(r)->isSelected())
            picked << from->item(r);
    for (QListWidgetItem* item : picked) {
        if (choose)
            SeleccionarCampo(from->row(item));
        else
            DisponerCampo(from->row(item));
    }
}

// Taking row 0 each time keeps the entries in their order. Each pass shortens the source list by
// one, even when DisponerCampo deletes the entry, so the loops end.
void TFrmCrearWord::moveAll(bool choose)
{
    if (choose) {
        while (m_available->count() > 0)
            SeleccionarCampo(0);
    } else {
        while (m_chosen->count() > 0)
            DisponerCampo(0);
    }
}

void TFrmCrearWord::chooseFolder(QLineEdit* folder)
{
    // Cancelling the folder dialog returns no value and leaves the field as it was.
    if (const auto chosen = DialogService::instance().selectFolder(QStringLiteral("Seleccionar Carpeta"), folder->text()))
        folder->setText(withSeparator(*chosen));
}

// Joins folder and name as they stand in the fields now, so an edit after generar changes the path
// that plantilla and GuardarReporte work with. With an empty folder the result is the bare name,
// relative to the current directory.
QString TFrmCrearWord::dataPath() const
{
    return withSeparator(m_dataFolder->text()) + m_dataName->text().trimmed();
}

QString TFrmCrearWord::templatePath() const
{
    return withSeparator(m_templateFolder->text()) + m_templateName->text().trimmed();
}

// Gives the chosen field names, in list order, as the one text that is stored in CAM_GENE.
// GenerarListas goes the other way, from such a text to codes and titles.
QString TFrmCrearWord::ListaCamposGenerados() const
{
    QStringList names;
    for (int i = 0; i < m_chosen->count(); ++i)
        names << m_chosen->item(i)->data(Qt::UserRole).toString();
    return WordMergeFiles::fieldList(names);
}

void TFrmCrearWord::GenerarListas(QStringList& pStlCodigos, QStringList& pStlTitulos, const QString& pStListaCampos) const
{
    WordMergeFiles::listsFromSaved(pStListaCampos, gQrPrinc, pStlCodigos, pStlTitulos);
}

// Checks everything the data file needs, from the choice of fields to the file name, and then
// writes it. A failed check throws before any file is touched, and the buttons keep the state they
// had.
void TFrmCrearWord::generar()
{
    WaitCursor wait;
    if (m_chosen->count() == 0)
        throw Exception(QStringLiteral("No Ha Seleccionado ningun Campo."));
    // The null test has to come first, since active and isEmpty are called on the query itself.
    if (!gQrPrinc || !gQrPrinc->active())
        throw Exception(QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
    if (gQrPrinc->isEmpty())
        throw Exception(QStringLiteral("El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."));
    if (m_dataName->text().trimmed().isEmpty() || dataPath().trimmed().isEmpty())
        throw Exception(QStringLiteral("No Hay Definido Archivo de Datos."));
    // Only the name is checked here; a folder that does not exist shows up as an error when the
    // file is written.
    const QString problem = WordMergeFiles::fileNameProblem(m_dataName->text().trimmed());
    if (!problem.isEmpty())
        throw Exception(problem);
    // The two lists run in parallel: the code and the title at one index belong to the same entry,
    // so both must be filled in the same pass.
    QStringList codes, titles;
    for (int i = 0; i < m_chosen->count(); ++i) {
        codes << m_chosen->item(i)->data(Qt::UserRole).toString();
        titles << m_chosen->item(i)->text();
    }
    GenerarArchivoPlano(dataPath(), codes, titles);
    // Reached whenever GenerarArchivoPlano returns without throwing. That includes the user's
    // refusal to overwrite, where the existing file stays and can be used for the template and the
    // definition.
    m_plantilla->setEnabled(true);
    m_guardar->setEnabled(true);
}

// Works in two phases: all lines are first built in memory from the query and then written in one
// go. The path, codes and titles come from the caller, and nothing is read from the lists, so it
// can also run with a field list that was saved earlier. Errors with the file itself are thrown as
// EInOutError, with the system's reason after the general text.
void TFrmCrearWord::GenerarArchivoPlano(const QString& pStArchivo, const QStringList& pStlCodigos, const QStringList& pStlTitulos)
{
    if (!gQrPrinc)
        throw Exception(QStringLiteral("No Ha Sido Asignado SQL Interno."));
    const QString createError = QStringLiteral("Error Creando el Archivo de Datos. Verifique que el Directorio Exista y que "
                                               "el Nombre del Archivo este Correcto.");
    if (QFileInfo::exists(pStArchivo)) {
        if (DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                                 QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?"),
                                                 MsgIcon::Confirmation, MsgButtons::YesNo)
            != MsgButton::Yes)
            return;
        QFile existing(pStArchivo);
        if (!existing.open(QIODevice::ReadOnly))
            throw EInOutError(createError + QStringLiteral("\r\r") + existing.errorString());
        existing.readAll();
    }
    TDataSet& ds = *gQrPrinc;
    // Keeps the controls bound to the query from following every record while the lines are built.
    // It needs the matching enableControls below, or they would stay frozen.
    ds.disableControls();
    QStringList lines;
    QString failure;
    {
        TFrmInfoP50 info(this);
        // The progress window appears only when this dialog is on screen itself, so the file can
        // be generated without showing any window.
        info.setShowOnInitialize(isVisible());
        try {
            info.Inicializar(ds.recordCount(), true);
            // dataLines calls back with progress. Returning false is how a stop pressed in the
            // progress window reaches it.
            lines = WordMergeFiles::dataLines(ds, pStlCodigos, pStlTitulos, [&info](int) {
                if (!info.continuar())
                    return false;
                info.NombreItemActual(QStringLiteral("Generando Registros..."));
                info.MensajeDelProceso(QStringLiteral("Combinación con Word"));
                info.ItemActualTerminado();
                return true;
            });
        } catch (const Exception& e) {
            // The message is kept rather than thrown on, so that Finalizar and enableControls
            // still run. It is raised again near the end of the method.
            failure = e.message();
        }
        info.Finalizar();
    }
    ds.enableControls();
    try {
        WordMergeFiles::writeLines(pStArchivo, lines);
    } catch (const Exception& e) {
        throw EInOutError(createError + QStringLiteral("\r\r") + e.message());
    }
    if (!failure.isEmpty())
        throw Exception(failure);
    // Set only after the file was written and no message was kept, so it stands for a complete
    // run.
    gBoGeneroReporte = true;
}

void TFrmCrearWord::plantilla()
{
    AbrirAplicacionWord(templatePath());
}

// Opens the template in the word processor and creates an empty one first if there is none. The
// order matters: the name is checked before anything is created, and the file must exist before a
// program can open it. A bad name is thrown as an exception, while a program that does not start
// gives a message and a normal return.
void TFrmCrearWord::AbrirAplicacionWord(const QString& pStArchivoPlantilla)
{
    const QString path = pStArchivoPlantilla.trimmed();
    // An empty path or one that ends in a separator, such as "/tmp/", has no file name, and the
    // call ends without a message.
    if (QFileInfo(path).fileName().isEmpty())
        return;
    const QString problem = WordMergeFiles::fileNameProblem(QFileInfo(path).fileName());
    if (!problem.isEmpty())
        throw Exception(problem);
    if (!QFileInfo::exists(path))
        WordMergeFiles::createEmptyTemplate(path);
    if (!WordMergeFiles::openInWordProcessor(path))
        DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             QStringLiteral("No Fue Posible Abrir la Aplicación Word\rPosiblemente No se "
                                                            "encuentra instalado.\r")
                                                 + path,
                                             MsgIcon::Error, MsgButtons::Ok);
}

// Asks the server for the time, so the stamps in ACT_HORA do not depend on the clock of each
// workstation. It needs a connection: m_connection is used without a null test.
QDateTime TFrmCrearWord::serverNow()
{
    QVariantList none;
    return var::toDateTime(m_connection->appServer()->call(QStringLiteral("BuscarFechaServidor"), none));
}

// Works out the next number of a program as its highest one plus 1. It uses a data set of its own,
// which leaves the rows and the position of m_cdsCWord alone.
int TFrmCrearWord::MaximoForma(const QString& pStForma)
{
    SClientDataSet max(this);
    max.setProviderName(QStringLiteral("DtsPTemporal"));
    max.setRemoteServer(m_connection);
    max.setCommandText(QStringLiteral("SELECT MAX(RMT_CWOR) AS MAXIMO FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR"));
    max.params().paramByName(QStringLiteral("FORCWOR")).setValue(pStForma);
    max.open();
    const QVariant v = max.isEmpty() ? QVariant() : max.fields().first()->value();
    // MAX over no rows still returns one row, holding NULL, so the first definition gets 1; with a
    // highest number of 7 the result is 8.
    return var::isNullOrEmpty(v) ? 1 : v.toInt() + 1;
}

// On success the found row becomes the current one in m_cdsCWord. A closed data set gives false
// and is not opened for the search.
bool TFrmCrearWord::localizar(int number)
{
    if (!m_cdsCWord->active())
        return false;
    return m_cdsCWord->locate(QStringLiteral("RMT_CWOR"), number, {});
}

// Stores the current choice as a new row. It goes from cheap checks to lasting ones: the user's
// consent, the form of both paths, the presence of both files, the field list, and only then the
// row. Problems with paths or files are thrown as they are; everything from the field list on is
// wrapped in one general message and sets gBoCreoReporte to false.
void TFrmCrearWord::GuardarReporte()
{
    if (DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             QStringLiteral("Desea Guardar Esta Definición de Combinación con Word?"),
                                             MsgIcon::Confirmation, MsgButtons::YesNo)
        != MsgButton::Yes)
        return;
    // Both paths are tested in the trimmed form in which they are stored below.
    for (const QString& path : {dataPath().trimmed(), templatePath().trimmed()}) {
        const QString problem = WordMergeFiles::storedPathProblem(path);
        if (!problem.isEmpty())
            throw Exception(problem);
    }
    if (!QFileInfo::exists(dataPath()))
        throw Exception(QStringLiteral("Archivo de Datos no Existe o no ha sido Generado."));
    if (!QFileInfo::exists(templatePath()))
        throw Exception(QStringLiteral("Archivo de Plantilla de Word no Existe o no ha sido Creado."));
    try {
        const QString fields = ListaCamposGenerados();
        // Runs before append, so a field list that is refused leaves no half-filled row behind.
        WordMergeFiles::checkFieldList(fields);
        // Inside the try, so a failure to open the definitions is reported like a failure to save.
        if (!m_cdsCWord->active())
            abrirDefiniciones();
        m_cdsCWord->append();
        try {
            m_cdsCWord->fieldByName(QStringLiteral("ACT_ESTA"))->setValue(QStringLiteral("A"));
            m_cdsCWord->fieldByName(QStringLiteral("ACT_USUA"))->setValue(gStCodiUsua);
            m_cdsCWord->fieldByName(QStringLiteral("ACT_HORA"))->setValue(serverNow());
            m_cdsCWord->fieldByName(QStringLiteral("FOR_CWOR"))->setValue(gStNombProg);
            // Numbered by the server: the highest of the program + 1.
            m_cdsCWord->fieldByName(QStringLiteral("RMT_CWOR"))->setValue(0);
            m_cdsCWord->fieldByName(QStringLiteral("NOM_CWOR"))->setValue(m_name->text().trimmed());
            m_cdsCWord->fieldByName(QStringLiteral("RUT_PLAN"))->setValue(templatePath().trimmed());
            m_cdsCWord->fieldByName(QStringLiteral("RUT_DATA"))->setValue(dataPath().trimmed());
            m_cdsCWord->fieldByName(QStringLiteral("CAM_GENE"))->setValue(fields);
            m_cdsCWord->post();
        } catch (...) {
            // If a value or the server's time failed, the row is still being inserted and cancel
            // removes it. If post had already ended the insert, the row sits among the pending
            // changes, and cancelUpdates discards those. Either way the next save does not send
            // the failed row along.
            if (m_cdsCWord->state() == TDataSetState::Insert)
                m_cdsCWord->cancel();
            else
                m_cdsCWord->cancelUpdates();
            throw;
        }
    } catch (const Exception& e) {
        gBoCreoReporte = false;
        // Rereads the stored rows, so the data set again shows what the server holds before the
        // error goes on to the user.
        abrirDefiniciones();
        throw Exception(QStringLiteral("Ocurrió un error al momento de guardar la plantilla: ") + e.message());
    }
    gBoCreoReporte = true;
    // Ends this definition: the chosen entries are deleted, not moved back to the available list,
    // and the two buttons wait for the next generar.
    m_chosen->clear();
    m_plantilla->setEnabled(false);
    m_guardar->setEnabled(false);
}

/*
 * Lets the user pick a saved merge from a list, change its name and its two file paths, and post
 * the row to the dataset read from GN_CWORD. cargarDefiniciones has to run first: it opens the
 * dataset and keeps RMT_CWOR on each list entry, the key by which seleccionar and actualizar find
 * the row again. A stored path is split into folder and name for the edit boxes and joined again
 * on saving. User changes pass through changed(), which enables the update button; loading a row,
 * clearing the boxes and a successful save disable it.
 */
#include "merge/TFrmEditarWord.h"

#include "data/SClientDataSet.h"
#include "merge/WordMergeFiles.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QDir>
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

// Looks for both kinds of separator, so a path stored with backslashes also splits where the
// native one is '/'. The separator stays with the folder: in D:\merge\a.doc the last one is at
// index 8, so the first nine characters, D:\merge\, are returned. A bare file name gives an empty
// folder.
QString folderOf(const QString& path)
{
    const int cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

// Cuts at the same place as folderOf, so the two results joined give the original path. Without a
// separator the index is -1 and mid(0) returns the whole text; a path that ends in a separator
// gives an empty name.
QString nameOf(const QString& path)
{
    const int cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Prepares a folder for joining with a file name. An empty folder stays empty, because a lone
// separator would turn a.doc into a path at the root. A trailing '/' is accepted on every
// platform, so D:/merge/ does not get a second separator on Windows.
QString withSeparator(QString folder)
{
    folder = folder.trimmed();
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace

TFrmEditarWord::TFrmEditarWord(QWidget* owner, TCustomRemoteServer* connection) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmEditarWord"));
    setWindowTitle(QStringLiteral("Editar Reportes Dinámicos"));
    m_cds = new SClientDataSet(this);
    m_cds->setName(QStringLiteral("CdsCWord"));
    m_cds->setProviderName(QStringLiteral("DtsPCWord"));
    m_cds->setRemoteServer(connection);
    // FORCWOR has no value at this point; cargarDefiniciones sets it before the dataset is opened.
    m_cds->setCommandText(QStringLiteral("SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR"));

    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Seleccione el Documento a Editar :"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LstDocumentos"));
    root->addWidget(m_list, 1);
    auto* grid = new QGridLayout;
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // textEdited reports typing by the user but not setText(), so code that fills a box and
        // wants it to count as a change has to call changed() itself, as chooseFolder does.
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
        return e;
    };
    const auto folderButton = [this](const char* name, QLineEdit* folder) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        // The pointer is captured by value because the click arrives long after this helper has
        // returned; one helper thus serves both folder boxes.
        UiErrors::connect(b, &QToolButton::clicked, this, [this, folder] { chooseFolder(folder); });
        return b;
    };
    grid->addWidget(new QLabel(QStringLiteral("Nuevo Nombre Reporte"), this), 0, 0);
    m_name = edit("EdtNombre");
    m_name->setMaxLength(50);
    grid->addWidget(m_name, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Archivo de Datos:"), this), 1, 0);
    m_dataFolder = edit("EdtCarpetaDatos");
    m_dataName = edit("EdtArchivoDatos");
    grid->addWidget(m_dataFolder, 1, 1);
    grid->addWidget(m_dataName, 1, 2);
    grid->addWidget(folderButton("BtnCarpetaDatos", m_dataFolder), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Archivo Plantilla:"), this), 2, 0);
    m_templateFolder = edit("EdtCarpetaPlantilla");
    m_templateName = edit("EdtArchivoPlantilla");
    grid->addWidget(m_templateFolder, 2, 1);
    grid->addWidget(m_templateName, 2, 2);
    grid->addWidget(folderButton("BtnCarpetaPlantilla", m_templateFolder), 2, 3);
    root->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    m_actualizar = new QPushButton(QStringLiteral("&Actualizar"), this);
    m_actualizar->setObjectName(QStringLiteral("BtnActualizar"));
    m_actualizar->setEnabled(false);
    auto* salir = new QPushButton(QStringLiteral("&Salir"), this);
    salir->setObjectName(QStringLiteral("BtnSalir"));
    buttons->addStretch(1);
    buttons->addWidget(m_actualizar);
    buttons->addWidget(salir);
    root->addLayout(buttons);
    UiErrors::connect(m_actualizar, &QPushButton::clicked, this, [this] { actualizar(); });
    // Leaving does not save: text not yet stored with the update button is dropped, while earlier
    // updates have already been posted.
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    UiErrors::connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { seleccionar(row); });
    resize(560, 400);
}

void TFrmEditarWord::cargarDefiniciones(const QString& program)
{
    // Closed first so that the query runs again with the new program when the window is loaded a
    // second time.
    m_cds->close();
    m_cds->params().paramByName(QStringLiteral("FORCWOR")).setValue(program);
    m_cds->open();
    m_list->clear();
    for (m_cds->first(); !m_cds->eof(); m_cds->next()) {
        auto* item = new QListWidgetItem(m_cds->fieldByName(QStringLiteral("NOM_CWOR"))->asString(), m_list);
        // The number travels with the entry because names can repeat and the list row says nothing
        // about the record.
        item->setData(Qt::UserRole, m_cds->fieldByName(QStringLiteral("RMT_CWOR"))->value().toInt());
    }
}

void TFrmEditarWord::limpiar()
{
    m_filling = true;
    for (QLineEdit* e : {m_name, m_dataFolder, m_dataName, m_templateFolder, m_templateName})
        e->clear();
    m_filling = false;
    m_actualizar->setEnabled(false);
}

// Loads the chosen definition into the boxes. When row is -1 (no current entry), the dataset is
// closed or the number is not found, it returns early and the boxes keep their previous text.
void TFrmEditarWord::seleccionar(int row)
{
    QListWidgetItem* item = m_list->item(row);
    // A successful locate also moves the dataset to the record, which the field reads below depend
    // on.
    if (!item || !m_cds->active() || !m_cds->locate(QStringLiteral("RMT_CWOR"), item->data(Qt::UserRole), {}))
        return;
    m_filling = true;
    const QString data = m_cds->fieldByName(QStringLiteral("RUT_DATA"))->asString();
    const QString plan = m_cds->fieldByName(QStringLiteral("RUT_PLAN"))->asString();
    m_name->setText(m_cds->fieldByName(QStringLiteral("NOM_CWOR"))->asString());
    m_dataFolder->setText(folderOf(data));
    m_dataName->setText(nameOf(data));
    m_templateFolder->setText(folderOf(plan));
    m_templateName->setText(nameOf(plan));
    m_filling = false;
    // The boxes now match the stored row, so there is nothing to update until the user changes
    // something.
    m_actualizar->setEnabled(false);
}

void TFrmEditarWord::changed()
{
    if (!m_filling)
        m_actualizar->setEnabled(true);
}

void TFrmEditarWord::chooseFolder(QLineEdit* folder)
{
    if (const auto chosen = DialogService::instance().selectFolder(QStringLiteral("Seleccionar Carpeta"), folder->text())) {
        folder->setText(withSeparator(*chosen));
        changed();
    }
}

// Works in a fixed order: confirmation, checks, locating the row, then the write. All checks throw
// before edit() is called, so rejected input leaves both the record and the typed text as they
// were.
void TFrmEditarWord::actualizar()
{
    if (DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             QStringLiteral("Esta Seguro Desea Cambiar la Información de la Combinación con Word?"),
                                             MsgIcon::Confirmation, MsgButtons::YesNo)
        != MsgButton::Yes)
        return;
    if (m_name->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    if (m_dataName->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("Nombre Archivo de Datos Inválido."));
    if (m_templateName->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("Nombre Archivo de Plantilla de Word Inválido."));
    for (QLineEdit* e : {m_dataName, m_templateName}) {
        const QString problem = WordMergeFiles::fileNameProblem(e->text().trimmed());
        if (!problem.isEmpty())
            throw Exception(problem);
    }
    // Checks the joined paths exactly as they are stored below; the two expressions have to stay
    // alike. On Windows, folder D:\merge and name a.doc are checked and stored as D:\merge\a.doc.
    for (const QString& path : {withSeparator(m_dataFolder->text()) + m_dataName->text().trimmed(),
                                withSeparator(m_templateFolder->text()) + m_templateName->text().trimmed()}) {
        const QString problem = WordMergeFiles::storedPathProblem(path);
        if (!problem.isEmpty())
            throw Exception(problem);
    }
    QListWidgetItem* item = m_list->currentItem();
    // Located again rather than trusting the cursor, which after loading stands past the last
    // record. Without a current entry or a matching row nothing is written.
    if (!item || !m_cds->locate(QStringLiteral("RMT_CWOR"), item->data(Qt::UserRole), {}))
        return;
    m_cds->edit();
    try {
        m_cds->fieldByName(QStringLiteral("NOM_CWOR"))->setValue(m_name->text().trimmed());
        m_cds->fieldByName(QStringLiteral("RUT_DATA"))->setValue(withSeparator(m_dataFolder->text()) + m_dataName->text().trimmed());
        m_cds->fieldByName(QStringLiteral("RUT_PLAN"))->setValue(withSeparator(m_templateFolder->text())
                                                                 + m_templateName->text().trimmed());
        m_cds->post();
    } catch (...) {
        // In Edit state the failure came before the record was posted, and cancel() drops the
        // half-made change. Otherwise the record has already left editing and the change has to be
        // taken back from the pending updates. The exception then goes on to the caller.
        if (m_cds->state() == TDataSetState::Edit)
            m_cds->cancel();
        else
            m_cds->cancelUpdates();
        throw;
    }
    // Reached only after a successful post, so the list does not show a name that was not
    // accepted.
    item->setText(m_name->text().trimmed());
    m_actualizar->setEnabled(false);
}

/*
 * Registers files against an employee's course record and copies the chosen file into the
 * company's folder when its row is posted. chooseFile only fills NOM_ARCH and remembers the
 * upper-cased source folder in m_memorandos; the disk is touched later, in transferFile, when the
 * before-post rule finds a copy is needed. The after-post rule then sends the change to the server
 * and reads the list again. The course and file datasets should both be set before openFiles,
 * which takes the employee from the first and opens the second.
 */
#include "module/TFrmSlArcon.h"

#include "components/TKNavegador.h"
#include "components/TTarvelDBgrid.h"
#include "session/TSessionContext.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kNomArch = QStringLiteral("NOM_ARCH");

// The wait cursor while a file is copied; the default one comes back however the copy ends.
class WaitCursor {
public:
    WaitCursor()
    {
        // Qt's override cursor needs a QApplication; without one nothing is pushed, and m_set
        // keeps restore from popping a cursor that is not ours.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~WaitCursor() { restore(); }
    void restore()
    {
        // Override cursors form a stack, so a push needs exactly one pop. Clearing m_set lets
        // transferFile restore early and the destructor run later without a second pop.
        if (m_set)
            QApplication::restoreOverrideCursor();
        m_set = false;
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set = false;
};

// Runs the handler that was on the event before the window's own rule.
TDataSet::Event chained(TDataSet::Event previous, std::function<void(TDataSet*)> own)
{
    // The earlier handler is moved into the returned function, so it survives being overwritten on
    // the event. If it throws, own does not run.
    return [previous = std::move(previous), own = std::move(own)](TDataSet* ds) {
        if (previous)
            previous(ds);
        own(ds);
    };
}

} // namespace

TFrmSlArcon::TFrmSlArcon(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmSlArcon"));
    setWindowTitle(caption());

    m_source = new TDataSource(this);
    m_source->setName(QStringLiteral("DtsSlArcon"));

    m_grid = new TTarvelDBgrid(this);
    m_grid->setObjectName(QStringLiteral("DbgSlArcon"));
    m_grid->setDataSource(m_source);
    TColumn* column = m_grid->columns()->add();
    column->setFieldName(kNomArch);
    column->setTitleCaption(QStringLiteral("Nombre Archivo"));
    column->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    column->setWidth(443);
    m_grid->OnEditButtonClick = [this](TDBGrid*) { chooseFile(); };

    m_navigator = new TKNavegador(this);
    m_navigator->setObjectName(QStringLiteral("NavSlArcon"));
    m_navigator->setDataSource(m_source);
    m_navigator->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                    TNavigateBtn::nbLast, TNavigateBtn::nbInsert, TNavigateBtn::nbDelete,
                                    TNavigateBtn::nbEdit, TNavigateBtn::nbPost, TNavigateBtn::nbCancel});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_navigator, 0, Qt::AlignLeft);
    layout->addWidget(m_grid, 1);

    resize(648, 255);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

TFrmSlArcon::~TFrmSlArcon() = default;

QString TFrmSlArcon::storedFileName(int company, const QString& employee, const QString& chosenPath)
{
    // The dialog may hand back either separator; only the last component is the name.
    QString path = chosenPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With company 1, employee "1020" and "C:\Docs\acta.pdf" the result is
    // "1_BI_ZELCU_1020_ACTA.PDF". Without a separator lastIndexOf gives -1, so mid(0) keeps the
    // whole text.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QString::number(company) + QLatin1Char('_') + processCode() + QLatin1Char('_') + employee +
           QLatin1Char('_') + name.toUpper();
}

QString TFrmSlArcon::GetRealDataFile(const QVariant& nomArch)
{
    if (var::isNull(nomArch) || var::isEmpty(nomArch))
        return {};
    QString name = nomArch.toString();
    // Four passes, because processCode itself holds an underscore: "1_BI_ZELCU_1020_ACTA_2.PDF"
    // loses "1_", "BI_", "ZELCU_" and "1020_", leaving "ACTA_2.PDF". Once no underscore is left,
    // indexOf gives -1 and the name stays as it is.
    for (int i = 0; i < 4; ++i)
        name = name.mid(name.indexOf(QLatin1Char('_')) + 1);
    return name;
}

QString TFrmSlArcon::localFolder(const QString& suiteFolder)
{
    const QString folder = suiteFolder.trimmed();
    if (folder.isEmpty())
        return {};
    const QString local = SuitePaths::toLocal(folder);
    if (QDir::isRelativePath(local))
        return QDir::cleanPath(SuitePaths::resolveUnder(SuitePaths::home(), local));
    // Absolute paths are resolved from the root as well, so that the upper-cased m_memorandos can
    // be matched to the real folder.
    return QDir::cleanPath(SuitePaths::resolveUnder(QStringLiteral("/"), local));
}

QString TFrmSlArcon::fileInFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        throw EInOutError(QStringLiteral("No hay carpeta de archivos para \"%1\"").arg(name));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        throw EInOutError(QStringLiteral("Nombre de archivo no permitido: \"%1\"").arg(name));
    return QDir::cleanPath(SuitePaths::resolveUnder(folder, name));
}

void TFrmSlArcon::setFileDataSet(TClientDataSet* files)
{
    m_files = files;
    m_source->setDataSet(files);
    if (!files)
        return;
    // Call this once per dataset: a second call on the same one would wrap these rules again and
    // run them twice. The handlers hold this window, so it must outlive the dataset's events.
    files->OnNewRecord = chained(files->OnNewRecord, [this](TDataSet* ds) { newRecord(ds); });
    files->BeforePost = chained(files->BeforePost, [this](TDataSet* ds) { beforePost(ds); });
    files->AfterPost = chained(files->AfterPost, [this](TDataSet* ds) { afterPost(ds); });
}

void TFrmSlArcon::openFiles()
{
    if (!m_files)
        return;
    m_files->close();
    TParams& params = m_files->params();
    if (TParam* p = params.findParam(QStringLiteral("cod_empr")))
        p->setAsSmallInt(company());
    // COD_CONV is text: the employee number goes as the text the new-row rule stores.
    if (TParam* p = params.findParam(QStringLiteral("cod_empl"))) {
        // Closed course records, a missing field or a null value give a null parameter, so the
        // previous employee's number does not linger.
        const TField* employee = m_courses && m_courses->active() ? m_courses->findField(QStringLiteral("COD_EMPL")) : nullptr;
        if (employee && !employee->isNull())
            p->setAsString(employee->asString().trimmed());
        else
            p->setValue(var::null());
    }
    m_files->open();
}

int TFrmSlArcon::company()
{
    return sessionContext().gSmEmpresaActual;
}

void TFrmSlArcon::newRecord(TDataSet* ds)
{
    TField* employee = m_courses ? m_courses->findField(QStringLiteral("COD_EMPL")) : nullptr;
    // The employee is checked before any field is filled, because chooseFile later builds the
    // stored name from the COD_CONV set here.
    if (!employee || !m_courses->active() || employee->isNull())
        throw Exception(noEmployeeMessage());
    ds->fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(sessionContext().gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(Clock::now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
    ds->fieldByName(QStringLiteral("PRO_CESO"))->setAsString(processCode());
    ds->fieldByName(QStringLiteral("COD_CONV"))->setAsString(employee->asString().trimmed());
}

void TFrmSlArcon::chooseFile()
{
    const std::optional<QString> chosen = DialogService::instance().openFile(FileRequest{});
    if (!chosen || !m_files)
        return;
    // The dialog opens in any state, but the choice is dropped unless the row is already being
    // edited; no edit is started here.
    const TDataSetState state = m_files->state();
    if (state != TDataSetState::Edit && state != TDataSetState::Insert)
        return;
    // Cleared before NOM_ARCH is written, so if that assignment throws, no folder from an earlier
    // choice stays behind.
    m_memorandos.clear();
    const QString employee = m_files->fieldByName(QStringLiteral("COD_CONV"))->asString().trimmed();
    m_files->fieldByName(kNomArch)->setAsString(storedFileName(company(), employee, *chosen));
    const QFileInfo info(*chosen);
    // Only the folder is kept, "/DATA/DOCS" for "/data/docs/acta.pdf"; transferFile gets the
    // file's name back out of NOM_ARCH.
    m_memorandos = QDir::toNativeSeparators(info.absolutePath()).toUpper();
}

bool TFrmSlArcon::copyNeeded() const
{
    if (!m_files || !m_files->active())
        return false;
    const QString aux = m_arcAux.trimmed();
    const QString stored = m_files->fieldByName(kNomArch)->asString().trimmed();
    // Either sign is enough: a name other than m_arcAux, or a folder remembered by chooseFile.
    // With m_arcAux empty a typed name counts too, though transferFile then stops before copying
    // because no folder was chosen.
    return aux != stored || !m_memorandos.isEmpty();
}

void TFrmSlArcon::beforePost(TDataSet*)
{
    if (copyNeeded())
        transferFile();
}

void TFrmSlArcon::transferFile()
{
    m_archivos = readFileFolder(company());
    const QString folder = localFolder(m_archivos);

    // Without a company folder there is no stored file to replace.
    if (!m_arcAux.isEmpty() && !folder.isEmpty()) {
        // This removal runs outside the try, so a failure leaves through beforePost as an
        // exception instead of ending in the message box below.
        const QString replaced = fileInFolder(folder, m_arcAux);
        if (QFileInfo::exists(replaced) && !QFile::remove(replaced))
            throw EInOutError(QStringLiteral("No se pudo borrar el archivo %1").arg(replaced));
    }

    TField* nomArch = m_files->fieldByName(kNomArch);
    const QString stored = nomArch->asString();
    // An emptied NOM_ARCH still has the replaced file removed above; only the copy is skipped.
    if (stored.isEmpty() || m_memorandos.isEmpty())
        return;
    const QString realName = GetRealDataFile(stored);
    WaitCursor wait;
    try {
        // The chosen folder was kept upper-cased: find it again without regard to case.
        const QString source = fileInFolder(localFolder(m_memorandos), realName);
        if (!QFileInfo(source).isFile())
            return;
        const QString target = fileInFolder(folder, stored);
        // QFile::copy does not overwrite, so an existing target has to go first.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw EInOutError(QStringLiteral("No se pudo reemplazar el archivo %1").arg(target));
        if (!QFile::copy(source, target))
            throw EInOutError(QStringLiteral("No se pudo copiar %1 a %2").arg(source, target));
    } catch (const std::exception&) {
        // The wait object lives until the function ends, so the normal cursor is brought back by
        // hand before the message box.
        wait.restore();
        DialogService::instance().messageBox(QApplication::applicationDisplayName(), transferErrorMessage(),
                                             MsgIcon::Error, MsgButtons::Ok);
        // The exception ends here and the post can go on, so the name is emptied to keep the row
        // from pointing at a file that was not copied.
        nomArch->setAsString(QString());
        m_memorandos.clear();
    }
}

void TFrmSlArcon::afterPost(TDataSet* ds)
{
    // Reading the list again drops unsent changes, so they go to the server first.
    // Changes the server refused stay in the log instead of being thrown away.
    if (auto* client = qobject_cast<TClientDataSet*>(ds); client && client->changeCount() > 0) {
        client->applyUpdates(-1);
        if (client->changeCount() > 0)
            return;
    }
    ds->close();
    ds->open();
}

QString TFrmSlArcon::readFileFolder(int company) const
{
    if (ReadFileFolder)
        return ReadFileFolder(company);
    if (!m_files || !m_files->remoteServer())
        return {};
    TClientDataSet parameters;
    parameters.setRemoteServer(m_files->remoteServer());
    parameters.setProviderName(parametersProvider());
    parameters.setCommandText(parametersStatement());
    parameters.params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
    parameters.open();
    // Without a row the folder is empty; localFolder then returns empty text and fileInFolder
    // throws once a file is to be copied.
    return parameters.isEmpty() ? QString() : parameters.fieldByName(QStringLiteral("ARC_PHAT"))->asString();
}

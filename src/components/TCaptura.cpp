/*
 * Runs a lookup's list query in a modal dialog and hands the chosen row back, as texts and as
 * values written into a destination dataset. FBoAbrirLupa passes a lookup's settings to
 * capturarValores, which opens the query empty to learn its columns and then runs the dialog;
 * showEvent leads to formShow, which loads the rows. Accepting by button or by double click goes
 * through aceptar, which fills m_valores for capturarValores to return. The current dialog and the
 * lookup being served are shared through guarded static pointers, so both must be in place before
 * the dialog runs.
 */
#include "components/TCaptura.h"

#include "components/TKNavegador.h"
#include "components/TKPField.h"
#include "components/TKsCmbCodigo.h"
#include "components/TTarvelDBgrid.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/TComponent.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/NavigatorState.h"
#include "platform/ui/TBitBtn.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKQBE.h"
#include "qbe/dialog/TKSDBQbe.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

QString TCaptura::lupaPermiteInsertar;
QString TCaptura::lupaPermiteEditar;

namespace {

// A QPointer turns null when its dialog is destroyed, so instance() gives either a living dialog
// or null, and callers must be ready for null.
QPointer<TCaptura>& instanceSlot()
{
    static QPointer<TCaptura> slot;
    return slot;
}

QPointer<TKPField>& servedSlot()
{
    static QPointer<TKPField> slot;
    return slot;
}

// Raises the destination field's Tag while a chosen value is assigned, so its validation
// handler lets the value through, and puts it back afterwards.
class PassThroughTag {
public:
    explicit PassThroughTag(TField* field) : m_field(field), m_tag(field->tag())
    {
        field->setTag(m_tag + TKPField::kTagPassThrough);
    }
    // Runs while an exception unwinds as well, so an assignment that throws still leaves the field
    // with its own tag.
    ~PassThroughTag() { m_field->setTag(m_tag); }
    // A copy would put the tag back at the end of its own life, while the first object still needs
    // it raised.
    PassThroughTag(const PassThroughTag&) = delete;
    PassThroughTag& operator=(const PassThroughTag&) = delete;

private:
    TField* m_field;
    int m_tag;
};

} // namespace

TCaptura::TCaptura(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Captura"));
    setModal(true);
    buildControls();
    resize(721, 409);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    instanceSlot() = this;
}

// Qt deletes the child objects after this body has run and the members are gone. An event raised
// by the dataset at that point would call into a dialog that is no longer whole, so the handlers
// are cleared here.
TCaptura::~TCaptura()
{
    // The datasets' events point at this dialog.
    m_cdsTmp->AfterOpen = nullptr;
    m_cdsTmp->AfterClose = nullptr;
    m_datos->OnDataChange = nullptr;
}

TCaptura* TCaptura::instance()
{
    return instanceSlot();
}

TKPField* TCaptura::lupaActual()
{
    return servedSlot();
}

void TCaptura::setLupaActual(TKPField* lupa)
{
    servedSlot() = lupa;
}

void TCaptura::buildControls()
{
    m_cdsTmp = new SClientDataSet(this);
    m_cdsTmp->setName(QStringLiteral("CdsTmp"));
    m_cdsTmp->setProviderName(QStringLiteral("DtsPTemporal"));
    m_cdsTmp->setCompany(0);
    m_cdsTmp->setSAuditFields(false);
    m_cdsTmp->AfterOpen = [this](TDataSet*) { afterListOpen(); };
    m_cdsTmp->AfterClose = [this](TDataSet*) { updateAcceptEnabled(); };
    m_datos = new TDataSource(this);
    m_datos->setName(QStringLiteral("Datos1"));
    m_datos->setDataSet(m_cdsTmp);
    m_datos->OnDataChange = [this](TDataSource*, TField*) { updateAcceptEnabled(); };

    auto* root = new QVBoxLayout(this);

    auto* search = new QGridLayout;
    auto* lblCampo = new QLabel(QStringLiteral("Campo"), this);
    auto* lblBusqueda = new QLabel(QStringLiteral("Busqueda Incremental"), this);
    auto* lblValor = new QLabel(QStringLiteral("Busqueda por Valor"), this);
    m_cmbCampos = new TKsCmbCodigo(this);
    m_cmbCampos->setObjectName(QStringLiteral("CmbCampos"));
    m_cmbCampos->setMaxVisibleItems(15);
    m_edtBusqueda = new QLineEdit(this);
    m_edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    m_edtBusqueda->installEventFilter(this);
    m_edtValor = new QLineEdit(this);
    m_edtValor->setObjectName(QStringLiteral("edtValor"));
    m_buscar = new TSpeedButton(this);
    m_buscar->setObjectName(QStringLiteral("SpeedButton1"));
    m_buscar->setFlat(true);
    m_buscar->loadGlyph(QStringLiteral("EJECFILTRO"), 2);
    search->addWidget(lblCampo, 0, 0);
    search->addWidget(lblBusqueda, 0, 1);
    search->addWidget(lblValor, 0, 2);
    search->addWidget(m_cmbCampos, 1, 0);
    search->addWidget(m_edtBusqueda, 1, 1);
    search->addWidget(m_edtValor, 1, 2);
    search->addWidget(m_buscar, 1, 3);
    root->addLayout(search);

    m_grid = new TTarvelDBgrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setReadOnly(true);
    m_grid->setDataSource(m_datos);
    root->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    m_navegador = new TKNavegador(this);
    m_navegador->setObjectName(QStringLiteral("KNavegador1"));
    m_navegador->setVisibleButtons(
        {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast});
    m_navegador->setDataSource(m_datos);
    bottom->addWidget(m_navegador);

    m_qbe = new TKSDBQbe(this);
    m_qbe->setObjectName(QStringLiteral("KSDBQbe1"));
    m_qbe->setFixedSize(QSize(96, 28));
    m_qbe->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_qbe->setCaption(QStringLiteral("Query     "));
    m_qbe->setPermiteFiltro(false);
    m_qbe->setRefrescar(true);
    m_qbe->setSqlUpperCase(true);
    bottom->addWidget(m_qbe);
    bottom->addStretch(1);

    m_aceptar = new TBitBtn(this);
    m_aceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    m_aceptar->setKind(TBitBtn::Kind::Ok);
    m_aceptar->setCaption(QStringLiteral("Aceptar"));
    // Starts disabled because there is no row yet; updateAcceptEnabled switches it as the list
    // opens, closes or changes.
    m_aceptar->setEnabled(false);
    // A row that cannot be written keeps the dialog open; the error was shown.
    m_aceptar->OnClick = [this] {
        if (!aceptarMostrandoError())
            Abort();
    };
    m_cancelar = new TBitBtn(this);
    m_cancelar->setObjectName(QStringLiteral("BitBtn2"));
    m_cancelar->setKind(TBitBtn::Kind::Cancel);
    m_cancelar->setCaption(QStringLiteral("Cancelar"));
    m_ayuda = new TBitBtn(this);
    m_ayuda->setObjectName(QStringLiteral("BitBtn3"));
    m_ayuda->setCaption(QStringLiteral("Ayuda"));
    m_ayuda->loadGlyph(QStringLiteral("AYUDA"), 2);
    bottom->addWidget(m_aceptar);
    bottom->addWidget(m_cancelar);
    bottom->addWidget(m_ayuda);
    root->addLayout(bottom);

    auto* sistemas = new QFrame(this);
    sistemas->setObjectName(QStringLiteral("sistemas"));
    sistemas->setFrameShape(QFrame::StyledPanel);
    auto* brand = new QHBoxLayout(sistemas);
    auto* family = new QLabel(QStringLiteral("TARVEL HCM"), sistemas);
    family->setObjectName(QStringLiteral("LblFamilia"));
    m_lblVersion = new QLabel(sistemas);
    m_lblVersion->setObjectName(QStringLiteral("LblVersion"));
    brand->addWidget(family);
    brand->addStretch(1);
    brand->addWidget(m_lblVersion);
    root->addWidget(sistemas);

    UiErrors::connect(m_cmbCampos, qOverload<int>(&QComboBox::activated), this, [this] { columnChosen(); });
    // textChanged also fires when the program sets the text. buscarPorValor relies on that to
    // start a search, while code that resets the box raises m_restoring first so that no search
    // follows.
    UiErrors::connect(m_edtBusqueda, &QLineEdit::textChanged, this, [this](const QString& text) { incrementalChanged(text); });
    m_buscar->OnClick = [this] { buscarPorValor(); };
    m_grid->OnDblClick = [this](TDBGrid*) { gridDoubleClicked(); };
}

void TCaptura::showError(const QString& text)
{
    DialogService::instance().messageBox(QApplication::applicationDisplayName(), text, MsgIcon::Error,
                                         MsgButtons::Ok);
}

// Clears what the previous run left, opens the query without rows, runs the dialog and copies the
// collected texts out. When the empty opening fails it returns false before the dialog is shown,
// and valores stays as the caller passed it.
bool TCaptura::capturarValores(TCustomRemoteServer* server, TDataSet* dataSet, const QStringList& sql,
                               const QStringList& variables, const QStringList& destino, QStringList& valores,
                               const QStringList& titulos, const QString& titulo)
{
    m_selectedByDoubleClick = false;
    m_variables = variables;
    m_valores.clear();
    m_destino = destino;
    m_dataSet = dataSet;
    setWindowTitle(titulo);

    // The dialog may be reused, so the list of an earlier run is closed before the server and the
    // query text are replaced.
    m_cdsTmp->close();
    m_cdsTmp->setRemoteServer(server);
    m_cdsTmp->setCommandText(QString());
    m_cdsTmp->setSQL(sql);
    m_qbe->setDataset(m_cdsTmp);
    m_titulos = titulos;

    // Decides how a further condition is attached. A query with a line " where COD_EMPR=1" is
    // opened with " AND 1=0"; one without the word gets " WHERE 1=0". The test looks for the word
    // anywhere in a line, in any case.
    bool hasWhere = false;
    for (const QString& line : sql)
        if (line.toUpper().contains(QLatin1String("WHERE")))
            hasWhere = true;
    m_qbe->setTag(hasWhere ? 1 : 0);
    QString dateFormat = FormatSettings::current().dateFormat;
    if (dateFormat.trimmed().isEmpty())
        dateFormat = QStringLiteral("dd/MM/yyyy");
    m_qbe->setFormatoFecha(TKQBE::suiteDateFormat(dateFormat));
    m_qbe->setRefrescar(true);
    m_qbe->inicializar(false);
    // Opens empty, so the field list is known before any row is asked for.
    try {
        m_qbe->kquery(hasWhere ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        showError(e.message());
        return false;
    }

    // showEvent and afterListOpen do their work only while this is set, so the empty opening above
    // neither sets titles nor loads rows.
    m_running = true;
    int result = QDialog::Rejected;
    try {
        result = ModalRunner::run(this);
    } catch (...) {
        // The same dialog can serve the next call, so the flag and the list are put back before
        // the exception goes on to the caller.
        m_running = false;
        m_cdsTmp->close();
        throw;
    }
    m_running = false;
    const bool accepted = result == QDialog::Accepted || m_selectedByDoubleClick;

    // m_valores is emptied when the run starts and filled by aceptar, so a dialog cancelled before
    // any attempt to accept leaves the caller's list alone.
    if (!m_valores.isEmpty())
        valores = m_valores;
    m_cdsTmp->close();
    return accepted;
}

void TCaptura::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; loading on those would run the query again and lose the user's place.
    if (!event->spontaneous() && m_running)
        formShow();
}

// Loads the list at once or through the query dialog, depending on m_boAbrir. An EAbort passes
// silently and another Exception is shown, but in both cases the columns, the accept button and
// the focus are still set up, so the dialog stays usable.
void TCaptura::formShow()
{
    m_qbe->setFlat(false);
    const QDate today = QDate::currentDate();
    // Both figures are taken from the current year, so the text changes by itself when the year
    // does.
    m_lblVersion->setText(QStringLiteral("Versión %1.0 %2").arg(today.toString(QStringLiteral("yy")),
                                                                 today.toString(QStringLiteral("yyyy"))));
    try {
        if (m_boAbrir)
            m_qbe->kquery(QString());
        else
            m_qbe->execute();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        showError(e.message());
    }
    fillColumns();
    updateAcceptEnabled();
    // The user types at once what to look for; the arrow keys move the list from there.
    m_edtBusqueda->setFocus(Qt::OtherFocusReason);
}

// Each combo entry pairs a field name, which incrementalChanged later looks up, with the text the
// user sees. With three columns and two titles, the third entry keeps its field name as its text.
void TCaptura::fillColumns()
{
    QStringList codes;
    QStringList items;
    for (const TField* f : m_cdsTmp->fields()) {
        codes.append(f->fieldName());
        items.append(f->fieldName());
    }
    if (!m_titulos.isEmpty())
        for (int i = 0; i < items.size() && i < m_titulos.size(); ++i)
            items[i] = m_titulos[i];
    m_cmbCampos->clearAll();
    m_cmbCampos->fillPairs(codes, items);
    m_cmbCampos->setItemIndex(codes.isEmpty() ? -1 : 0);
    m_restoring = true;
    m_edtBusqueda->clear();
    m_edtValor->clear();
    m_restoring = false;
    m_previousSearch.clear();
}

// Titles are applied to the grid's columns all together or not at all: if their number differs
// from the number of fields, an error is shown and the labels stay as they were. The accept button
// is updated either way.
void TCaptura::afterListOpen()
{
    // The empty opening that fetches the field list happens before the dialog shows.
    if (m_running && isVisible() && !m_titulos.isEmpty()) {
        if (m_titulos.size() != m_cdsTmp->fieldCount()) {
            showError(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
        } else {
            for (int i = 0; i < m_titulos.size(); ++i)
                m_cdsTmp->fields()[i]->setDisplayLabel(m_titulos[i]);
        }
    }
    updateAcceptEnabled();
}

void TCaptura::updateAcceptEnabled()
{
    // active() is tested first, so a closed dataset is not asked whether it has rows; this also
    // runs from the dataset's close event.
    m_aceptar->setEnabled(m_cdsTmp->active() && !m_cdsTmp->isEmpty());
}

// Text typed for one column may not convert for the next, so both boxes are emptied, together with
// the text that a failed conversion would bring back.
void TCaptura::columnChosen()
{
    m_restoring = true;
    m_edtBusqueda->clear();
    m_edtValor->clear();
    m_restoring = false;
    m_previousSearch.clear();
}

// The keys that move the list while the search box keeps the focus: up and down a row or a
// page, and Ctrl+Home / Ctrl+End to the first and last rows (Home and End stay the box's).
static bool movesTheList(const QKeyEvent* key)
{
    // Qt adds KeypadModifier to arrow keys from the numeric pad, and on macOS to the ordinary
    // ones; without removing it those keys would not count as unmodified.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return mods == Qt::NoModifier;
    case Qt::Key_Home:
    case Qt::Key_End:
        return mods == Qt::ControlModifier;
    default:
        return false;
    }
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edtBusqueda && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (movesTheList(key)) {
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack. Returning true afterwards keeps the key from the search box as well.
            QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers());
            QApplication::sendEvent(m_grid, &forwarded);
            return true;
        }
        // Saved before the box handles the key, so this is the text to go back to if the new
        // character makes it unfit for the column.
        m_previousSearch = m_edtBusqueda->text();
    }
    return QDialog::eventFilter(watched, event);
}

// Converts the typed text to the column's type before searching. If convert refuses "12a" after
// "12", the box goes back to "12" with m_restoring set, which keeps the nested textChanged from
// entering here again. Text that converts to null or empty is remembered but starts no search.
void TCaptura::incrementalChanged(const QString& text)
{
    if (m_restoring || !m_cdsTmp->active())
        return;
    TField* field = m_cdsTmp->findField(m_cmbCampos->codigo());
    if (!field)
        return;
    QVariant typed;
    try {
        typed = field->convert(text);
    } catch (const Exception&) {
        m_restoring = true;
        m_edtBusqueda->setText(m_previousSearch);
        m_edtValor->clear();
        m_restoring = false;
        return;
    }
    m_previousSearch = text;
    if (var::isNullOrEmpty(typed))
        return;
    // Text columns are searched with the characters exactly as typed, other columns with the
    // converted value.
    m_cdsTmp->locate(field->fieldName(), isTextType(field->dataType()) ? QVariant(text) : typed,
                     LocateOption::CaseInsensitive | LocateOption::PartialKey);
}

void TCaptura::buscarPorValor()
{
    m_edtBusqueda->setText(m_edtValor->text());
}

// The grid takes double clicks even without rows, when the accept button is disabled, so the same
// condition is tested here. The row is written before the dialog closes; if that raises an error,
// the dialog stays open.
void TCaptura::gridDoubleClicked()
{
    if (!m_cdsTmp->active() || m_cdsTmp->isEmpty())
        return;
    if (!aceptarMostrandoError())
        return;
    m_selectedByDoubleClick = true;
    done(QDialog::Accepted);
}

bool TCaptura::aceptarMostrandoError()
{
    bool written = false;
    UiErrors::guard([&] {
        aceptar();
        // Reached only when aceptar returns without an exception; otherwise written keeps its
        // false.
        written = true;
    });
    return written;
}

// Walks m_variables and m_destino in step: entry i of the first names the list column, entry i of
// the second the field that receives it. Without a destination dataset only the texts are
// collected, and a variable missing from the query then gives an empty text instead of an error.
void TCaptura::aceptar()
{
    m_valores.clear();
    if (!m_cdsTmp->active())
        return;
    TDataSet* target = m_dataSet;
    for (int i = 0; i < m_variables.size(); ++i) {
        const QString v = m_variables[i].trimmed().toUpper();
        m_variables[i] = v;
        if (v.isEmpty()) {
            showError(QStringLiteral("[Error en VARIABLES][Linea (%1) vacia ]").arg(i + 1));
            return;
        }
        // The variable names a column of the list query; the destination field may be
        // named otherwise (COD_MODI goes into MOD_ACAD).
        const TField* source = m_cdsTmp->findField(v);
        if (target && !source) {
            showError(QStringLiteral("[Error en VARIABLES][no existe variable <%1> en Query ]").arg(v));
            return;
        }
        m_valores.append(source ? source->asString() : QString());
        if (!target)
            continue;

        // value(i) gives an empty string past the end, so a destination list that is too short
        // ends in the message below and not in an access out of range. The size test before the
        // write back is needed for the same reason.
        const QString d = m_destino.value(i).trimmed().toUpper();
        if (i < m_destino.size())
            m_destino[i] = d;
        if (d.isEmpty()) {
            showError(QStringLiteral("[Error en DESTINO][Linea (%1) vacia ]").arg(i + 1));
            return;
        }
        const auto editing = [target] {
            return target->state() == TDataSetState::Edit || target->state() == TDataSetState::Insert;
        };
        // The state is read again for each pair: the first may start the edit or insert, and the
        // following ones find it open and write into the same record.
        if (!editing()) {
            if (!target->isEmpty() && lupaPermiteEditar == QLatin1String("S"))
                target->edit();
            else if (target->isEmpty() && lupaPermiteInsertar == QLatin1String("S"))
                target->insert();
        }
        // A dataset that could not be put into edit receives nothing, but the loop goes on so that
        // the remaining texts are still collected.
        if (!editing())
            continue;
        if (TKPField* lupa = lupaActual())
            lupa->refreshLookUpValue(*m_cdsTmp);
        TField* destination = target->fieldByName(d);
        // Lives until the end of this loop pass, so each destination field is raised only around
        // its own assignment.
        PassThroughTag pass(destination);
        destination->setValue(source ? source->value() : QVariant());
    }
}

bool FBoCapturarValores(TCustomRemoteServer* server, TDataSet* dataSet, const QStringList& sql,
                        const QStringList& variables, const QStringList& destino, QStringList& valores,
                        const QStringList& titulos, const QString& titulo)
{
    if (TCaptura* captura = TCaptura::instance())
        return captura->capturarValores(server, dataSet, sql, variables, destino, valores, titulos, titulo);
    // Without a module dialog a temporary one serves this call. Its constructor registers it as
    // the instance, and the guarded pointer is null again once it is destroyed.
    TCaptura captura;
    return captura.capturarValores(server, dataSet, sql, variables, destino, valores, titulos, titulo);
}

bool FBoAbrirLupa(TKPField* lupa)
{
    if (!lupa)
        return false;
    TCaptura* captura = TCaptura::instance();
    // Declared outside the block so that a temporary dialog lives until the function returns,
    // after the values have gone back to the lookup.
    std::unique_ptr<TCaptura> temporary;
    if (!captura) {
        temporary = std::make_unique<TCaptura>();
        captura = temporary.get();
    }
    // Both settings must come before capturarValores: formShow reads the first when the dialog
    // appears, and aceptar reads the served lookup while writing the row.
    captura->setBoAbrir(component::tag(lupa) == 0);
    TCaptura::setLupaActual(lupa);
    // Works on a copy that starts with the lookup's present values, so a run that collects nothing
    // sets the same values back.
    QStringList valores = lupa->valores();
    const bool accepted = captura->capturarValores(lupa->servidor(), lupa->dataSet(), lupa->sql(), lupa->variables(),
                                                   lupa->destino(), valores, lupa->titulos(), lupa->titulo());
    lupa->setValores(valores);
    return accepted;
}

/*
 * A widget with the helpers its forms share: remote calls, translation, a small option dialog and
 * the handling of controls, texts and export lists. ExecRemoteFunction packs a name and its
 * arguments into one call of the server's "Generic" method and turns an exception into a result
 * and an error text. Translation takes two steps: InicLanguage finds the user's language and the
 * service's address and loads the texts into the TKLngDefi components, then Traducir applies them.
 * The component registry and the export list live in masterglobals, so they are common to all
 * forms.
 */
#include "forms/master/TFrmCliAncestro.h"

#include "dialogs/TDlgDependInfo.h"
#include "forms/master/MasterGlobals.h"
#include "forms/master/TKDatasetToExportList.h"
#include "forms/master/TKListComponents.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/IAppServer.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TBitBtn.h"
#include "platform/ui/TDBRadioGroup.h"
#include "translation/TKLngDefi.h"
#include "translation/TLEXORClientObject.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The suite's translation service, spoken to with its SOAP client.
class LexorSpecificationService : public ILngSpecificationService {
public:
    explicit LexorSpecificationService(const QString& url) : m_client(url) {}
    int specification(const QVariantList& input, QVariantList& output) override
    {
        QString error;
        return m_client.Especificacion(input, output, error);
    }

private:
    TLEXORClientObject m_client;
};

TFrmCliAncestro::LanguageServiceFactory& languageServiceFactory()
{
    // Built on first use and shared by all forms; setLanguageServiceFactory swaps it in place.
    static TFrmCliAncestro::LanguageServiceFactory factory = [](const QString& url) {
        return std::unique_ptr<ILngSpecificationService>(std::make_unique<LexorSpecificationService>(url));
    };
    return factory;
}

// The remote answer's integer result; a value that does not read as one is an error.
int resultToInt(const QVariant& v)
{
    // A number, a boolean or a text such as " 12 " (trimmed to 12) is accepted; a text such as
    // "abc" reaches the throw, which happens inside the try of ExecRemoteFunctionTS.
    if (var::isIntegerKind(v) || var::isFloatKind(v) || v.typeId() == QMetaType::Bool)
        return var::toInt(v);
    if (var::isTextKind(v)) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                            .arg(QString::fromLatin1(var::kindName(var::kind(v)))));
}

QColor fromSuiteColor(quint32 c)
{
    // The low byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Controls whose colour the suite's forms set: edits, lists, combos, labels and panels,
// not buttons or tab bars.
bool hasColor(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QTabWidget*>(w))
        return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QFrame*>(w) || qobject_cast<const QGroupBox*>(w);
}

void setColor(QWidget* w, quint32 color)
{
    QPalette pal = w->palette();
    const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
        || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractScrollArea*>(w);
    // Input widgets paint their field with Base, the others their background with Window, and a
    // child widget paints that background only with autoFillBackground on.
    pal.setColor(input ? QPalette::Base : QPalette::Window, fromSuiteColor(color));
    w->setPalette(pal);
    if (!input)
        w->setAutoFillBackground(true);
}

} // namespace

TFrmCliAncestro::TFrmCliAncestro(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCliAncestro"));
    setWindowTitle(QStringLiteral("FrmCliAncestro"));
    resize(527, 242);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    setBackgroundRole(QPalette::Button);
}

TFrmCliAncestro::~TFrmCliAncestro() = default;

QString TFrmCliAncestro::remoteErrorMessage(const QString& functionName, const QString& message)
{
    QString quoted = functionName;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Both texts go into one arg call, so a "%2" inside the function name is not taken for a place
    // marker.
    return QStringLiteral("Error al llamar la función remota '%1'\r\nError: %2").arg(quoted, message);
}

int TFrmCliAncestro::ExecRemoteFunction(IAppServer& server, const QString& functionName, const QVariant& pDataIn,
                                        QVariant& pDataOut, QString& pStError)
{
    // Copies, because ExecRemoteFunctionTS empties both outputs before it reads the inputs: a
    // caller passing one variable as pDataIn and pDataOut would otherwise send no arguments.
    const QString name = functionName;
    const QVariant in = pDataIn;
    return ExecRemoteFunctionTS(server, name, in, pDataOut, pStError);
}

// Turns a std::exception from the call into the result 1 and an error text. The inputs must not be
// the same variables as the outputs, which are reset first.
int TFrmCliAncestro::ExecRemoteFunctionTS(IAppServer& server, const QString& functionName, const QVariant& pDataIn,
                                          QVariant& pDataOut, QString& pStError)
{
    pDataOut = QVariant();
    pStError = QString();
    const qsizetype n = var::isArray(pDataIn) ? var::count(pDataIn) : 0;
    try {
        QVariantList call;
        call.reserve(n + 1);
        call << functionName;
        const QVariantList in = n > 0 ? pDataIn.toList() : QVariantList();
        for (const QVariant& v : in)
            call << v;
        // For function "F" with [5, "A"] the server gets [["F", 5, "A"], empty] and puts its
        // answer in the second place. An input that is not an array sends the name alone.
        QVariantList args{QVariant(call), QVariant()};
        const int result = resultToInt(server.call(QStringLiteral("Generic"), args));
        pDataOut = QVariantList();
        const QVariant answer = args.value(1);
        // The first element is the error text and the rest the output: ["", 10, 20] gives an empty
        // pStError and [10, 20]. An answer that is not an array leaves an empty list.
        if (var::isArray(answer)) {
            const QVariantList a = answer.toList();
            if (!a.isEmpty())
                pStError = var::toString(a.first());
            if (a.size() > 1)
                pDataOut = QVariantList(a.begin() + 1, a.end());
        }
        return result;
    } catch (const std::exception& e) {
        if (pStError.trimmed().isEmpty()) {
            const auto* ex = dynamic_cast<const Exception*>(&e);
            pStError = remoteErrorMessage(functionName, ex ? ex->message() : QString::fromUtf8(e.what()));
        }
        return 1;
    }
}

QVariant TFrmCliAncestro::ValOfVarArray(const QVariant& value, int index, const QVariant& defaultValue)
{
    // With [10, null, 30] and the default 7, indexes 1 and 9 give 7 and index 2 gives 30. Without
    // a usable default the result falls back to null.
    QVariant result = var::null();
    if (!var::isNullOrEmpty(defaultValue))
        result = defaultValue;
    if (var::isArray(value) && index >= 0 && var::highBound(value) >= index) {
        const QVariant element = var::at(value, index);
        if (!var::isNullOrEmpty(element))
            result = element;
    }
    return result;
}

QVariant TFrmCliAncestro::ValOfVarArray(const QVariant& value, int index)
{
    return ValOfVarArray(value, index, var::null());
}

// Returns the factory that was in place, so the caller can put it back. An empty factory makes
// InicLanguage stop before the service is asked.
TFrmCliAncestro::LanguageServiceFactory TFrmCliAncestro::setLanguageServiceFactory(LanguageServiceFactory factory)
{
    return std::exchange(languageServiceFactory(), std::move(factory));
}

QList<TKLngDefi*> TFrmCliAncestro::ownLanguageComponents() const
{
    QList<TKLngDefi*> out;
    for (QObject* c : children()) {
        // Only direct children of exactly this class count; a subclass has another meta-object and
        // is passed over.
        if (c->metaObject() == &TKLngDefi::staticMetaObject)
            out << static_cast<TKLngDefi*>(c);
    }
    return out;
}

// Borrows pCdsTemporal for two queries: what it had open is closed, its statement is replaced and
// it is left closed. The user code is compared with an upper-cased column, so gStCodiUsua must
// come in upper case. Database errors reach the caller, since only the service part is inside the
// try.
void TFrmCliAncestro::InicLanguage(TClientDataSet* pCdsTemporal, const QString& gStCodiUsua,
                                   const QString& gStNombProg)
{
    if (!pCdsTemporal)
        return;
    TClientDataSet& cds = *pCdsTemporal;

    cds.close();
    cds.setCommandText(QStringLiteral("SELECT COD_LANG\r\nFROM GN_USUAR\r\nWHERE UPPER(COD_USUA) = :PST_COD_USUA"));
    cds.params().paramByName(QStringLiteral("PST_COD_USUA")).setValue(gStCodiUsua);
    cds.open();
    // A user without a row reads as language 0, which ends the method before the service is
    // called.
    const int language = cds.isEmpty() ? 0 : cds.fieldByName(QStringLiteral("COD_LANG"))->asInteger();
    cds.close();

    cds.setCommandText(QStringLiteral("SELECT WES_URLU\r\nFROM GN_WEBSE\r\nWHERE UPPER(TIP_SERV) = :PST_TIP_SERV"));
    cds.params().paramByName(QStringLiteral("PST_TIP_SERV")).setValue(QStringLiteral("EML"));
    cds.open();
    QString url;
    for (cds.first(); !cds.eof(); cds.next()) {
        const QString u = cds.fieldByName(QStringLiteral("WES_URLU"))->asString().trimmed();
        if (!u.isEmpty()) {
            url = u;
            break;
        }
    }
    cds.close();

    if (language <= 0 || url.isEmpty() || !languageServiceFactory())
        return;
    try {
        std::unique_ptr<ILngSpecificationService> client = languageServiceFactory()(url);
        if (!client)
            return;
        QVariantList output;
        if (client->specification(QVariantList{language, gStNombProg}, output) != 0)
            return;
        const QString json = var::toString(output.value(0));
        TKListComponents* registry = masterglobals::componentRegistry();
        // The registry's component need not be a child of this form, so it is loaded on its own;
        // when it is both, it gets the same text twice.
        if (auto* main = registry ? qobject_cast<TKLngDefi*>(registry->itemByName(QStringLiteral("KLngDefiTarvel")))
                                  : nullptr)
            main->setJsonText(json);
        for (TKLngDefi* lng : ownLanguageComponents())
            lng->setJsonText(json);
    } catch (...) {
        // The program keeps its built-in texts when the service fails.
    }
}

// Applies the texts that InicLanguage loads into the same components, so that call comes first
// when the service's texts are wanted.
void TFrmCliAncestro::Traducir(QObject* formOrDataModule)
{
    if (!formOrDataModule)
        return;
    TKListComponents* registry = masterglobals::componentRegistry();
    auto* main = registry ? qobject_cast<TKLngDefi*>(registry->itemByName(QStringLiteral("KLngDefiTarvel"))) : nullptr;
    if (main)
        main->translate(formOrDataModule);
    // The registry's component is usually one of the form's own: translating twice with
    // it would look the translated texts up again.
    for (TKLngDefi* lng : ownLanguageComponents()) {
        if (lng != main)
            lng->translate(formOrDataModule);
    }
}

// Lays the dialog out from its texts: the options size the group, the group places the buttons,
// and both size the dialog. Returns the group's 0-based index when the dialog is accepted and -1
// when it is not.
int TFrmCliAncestro::InputOptionSelect(const QString& caption, const QStringList& options, int initialIndex,
                                       const QString& groupCaption)
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgInputSelect"));
    dlg.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dlg.setMinimumSize(287, 102);
    dlg.resize(287, 102);
    dlg.setWindowTitle(caption.trimmed());
    const QFontMetrics fm(dlg.font());

    auto* group = new TDBRadioGroup(&dlg);
    group->setObjectName(QStringLiteral("rdgTipSele"));
    group->setGeometry(8, 8, 185, 24);
    group->setCaption(groupCaption.trimmed().isEmpty() ? QStringLiteral("Seleccione una opción") : groupCaption.trimmed());
    auto widen = [&](int w) {
        if (group->width() < w)
            group->resize(w, group->height());
    };
    widen(fm.horizontalAdvance(group->caption()) + 32);
    widen(fm.horizontalAdvance(dlg.windowTitle()));
    QStringList items;
    for (const QString& option : options) {
        items << option.trimmed();
        // Each option takes 28 pixels of height: three make 84, four make 112.
        group->resize(group->width(), 28 * int(items.size()));
        widen(fm.horizontalAdvance(items.last()) + 32);
    }
    group->setItems(items);
    if (initialIndex >= 0 && initialIndex < items.size())
        group->setItemIndex(initialIndex);

    auto* ok = new TBitBtn(&dlg);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setKind(TBitBtn::Kind::Ok);
    ok->setNumGlyphs(2);
    ok->setCaption(QStringLiteral("Aceptar"));
    ok->setGeometry(group->x() + group->width() + 8, 8, 75, 25);

    auto* cancel = new TBitBtn(&dlg);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setKind(TBitBtn::Kind::Cancel);
    cancel->setNumGlyphs(2);
    cancel->setCaption(QStringLiteral("Cancelar"));
    cancel->setGeometry(ok->x(), ok->y() + ok->height() + 8, 75, 25);

    QWidget::setTabOrder(group, ok);
    QWidget::setTabOrder(ok, cancel);

    int h = dlg.height();
    // The group starts at 8 and keeps 8 below it: a height of 84 asks for 100, so the 102 holds,
    // while 112 asks for 128 and the dialog grows.
    if (h < group->y() + group->height() + 8)
        h = group->y() + group->height() + 8;
    int w = dlg.width();
    const int wanted = qMax(fm.horizontalAdvance(dlg.windowTitle()) + 64, group->width() + ok->width() + 24);
    if (w < wanted)
        w = wanted;
    dlg.resize(w, h);
    const QWidget* owner = window();
    dlg.move(owner->mapToGlobal(QPoint(0, 0)) + QPoint((owner->width() - w) / 2, (owner->height() - h) / 2));

    if (ModalRunner::run(&dlg) == QDialog::Accepted)
        return group->itemIndex();
    return -1;
}

// Gives one state to the tree below pControl and then to pControl itself, leaving out child
// windows. Earlier single states are not kept: enabling also enables a control that had been
// disabled on its own. kClNone leaves the colours alone.
void TFrmCliAncestro::PropagateEnable(QWidget* pControl, bool value, quint32 aClEnabled, quint32 aClDisabled)
{
    if (!pControl)
        return;
    for (QObject* child : pControl->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            if (!w->isWindow())
                PropagateEnable(w, value, aClEnabled, aClDisabled);
        } else if (auto* a = qobject_cast<QAction*>(child)) {
            a->setEnabled(value);
        }
    }
    pControl->setEnabled(value);
    const quint32 color = value ? aClEnabled : aClDisabled;
    if (color != kClNone && hasColor(pControl))
        setColor(pControl, color);
}

void TFrmCliAncestro::PropagateEnable(const QList<QWidget*>& controls, bool value, quint32 aClEnabled,
                                      quint32 aClDisabled)
{
    for (QWidget* c : controls)
        PropagateEnable(c, value, aClEnabled, aClDisabled);
}

void TFrmCliAncestro::SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool activePageTabVisible,
                                        bool hideTabs)
{
    if (!aPageControl)
        return;
    // Qt paints every widget double-buffered: the composited window style has no
    // counterpart to set here.
    if (hideTabs) {
        // Tabs are hidden before the page is chosen, because Qt moves the current page when its
        // tab is hidden and would undo the choice.
        for (int i = 0; i < aPageControl->count(); ++i) {
            if (aPageControl->isTabVisible(i))
                aPageControl->setTabVisible(i, false);
        }
    }
    if (aPageIndex >= 0 && aPageIndex < aPageControl->count())
        aPageControl->setCurrentIndex(aPageIndex);
    if (aPageControl->currentIndex() >= 0)
        aPageControl->setTabVisible(aPageControl->currentIndex(), activePageTabVisible);
}

// The position counts from aControl's own parent, so aParent should be that widget or one with the
// same origin. In a parent 527 wide, a control 100 wide goes to 263 - 50 = 213; a control wider
// than aParent gets a negative position.
void TFrmCliAncestro::CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical)
{
    if (!aControl || !aParent)
        return;
    const int left = aParent->width() / 2 - aControl->width() / 2;
    const int top = doVertical ? aParent->height() / 2 - aControl->height() / 2 : aControl->y();
    aControl->move(left, top);
}

// Cuts out the text between a and b, where "[BOF]" and "[EOF]" stand for the two ends of s. For
// "x[abc]y" with "[" and "]", start is 1 and end is 5: without the marks the length is 5 - 1 - 1 =
// 3 and gives "abc", with them it is 5 + 1 - 1 = 5 and gives "[abc]". A mark that is empty or not
// found gives an empty text.
QString TFrmCliAncestro::CopyFromTo(const QString& s, const QString& a, const QString& b, bool includeAB)
{
    // Positions are 0-based here; the end is the index just past the text.
    qsizetype start = 0;
    qsizetype startLen = 0;
    if (a != QLatin1String("[BOF]")) {
        start = s.indexOf(a);
        startLen = a.size();
        if (start < 0 || a.isEmpty())
            return QString();
    }
    qsizetype end = s.size();
    qsizetype endLen = 0;
    if (b != QLatin1String("[EOF]")) {
        end = s.indexOf(b);
        endLen = b.size();
        if (end < 0 || b.isEmpty())
            return QString();
    }
    if (includeAB) {
        const qsizetype len = end + endLen - start;
        return len > 0 ? s.mid(start, len) : QString();
    }
    const qsizetype len = end - startLen - start;
    return len > 0 ? s.mid(start + startLen, len) : QString();
}

void TFrmCliAncestro::ExportarConDetalle_Agregar(TClientDataSet* aDataSet, const QString& aTitulo,
                                                 TKDatasetToExportItem::Notify aOnBeforeExport)
{
    // The list is made on first use and kept in masterglobals, so all forms add to the same one.
    TKDatasetToExportList* list = masterglobals::detailExportList();
    if (!list) {
        list = new TKDatasetToExportList;
        masterglobals::setDetailExportList(list);
    }
    // A dataset already listed keeps its first title and callback; the new ones are ignored.
    if (list->indexOf(aDataSet) < 0)
        list->add(aDataSet, aTitulo, std::move(aOnBeforeExport));
}

void TFrmCliAncestro::ExportarConDetalle_Eliminar(TClientDataSet* aDataSet)
{
    // When no list was made yet there is nothing to take out, and none is created for it.
    if (TKDatasetToExportList* list = masterglobals::detailExportList())
        list->remove(list->indexOf(aDataSet));
}

void TFrmCliAncestro::MnuParametrosDependInfoClick()
{
    auto* dlg = new TDlgDependInfo(this);
    ModalRunner::run(dlg);
    delete dlg;
}

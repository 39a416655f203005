/*
 * Checks the helpers of TFrmCliAncestro and the small classes it works with, mostly as tables of
 * inputs and expected results run in a loop. Remote calls go to a scripted in-memory server, and
 * the option dialog is answered by a callback instead of a user. Some helpers work on process-wide
 * state, the detail export list and the component registry. A test that fills one of these clears
 * the global again before its own objects go away, because a later test would otherwise meet a
 * dead pointer.
 */
#include "forms/master/MasterGlobals.h"
#include "forms/master/TFrmCliAncestro.h"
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

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Answers "Generic" from a script and keeps what it was sent.
class GenericServer : public IAppServer {
public:
    // Held as a QVariant and not an int, so that a test can return something that is no number and
    // see how the caller copes.
    QVariant result = 0;
    QVariant answer;
    bool fail = false;
    QVariantList sent;

    QVariant call(const QString& method, QVariantList& args) override
    {
        EXPECT_EQ(method, QStringLiteral("Generic"));
        // The first argument carries the input list. The second is the slot for the answer, so the
        // caller must already pass two elements: assigning through operator[] does not lengthen
        // the list.
        sent = args.value(0).toList();
        if (fail)
            throw ERemoteError(QStringLiteral("connection reset"));
        args[1] = answer;
        return result;
    }
    // Remote functions need neither data packets nor updates, so both calls throw and a stray
    // dataset request shows up as an error instead of passing unnoticed.
    DataPacket getData(const DataRequest&) override { throw EDatabaseError(QStringLiteral("no data")); }
    ApplyResult applyUpdates(const ApplyRequest&) override { throw EDatabaseError(QStringLiteral("no data")); }
};

// The function name goes in front of the input values. The first element of the answer is the
// error text and the rest becomes the output: {"", 7, "x"} gives an empty error and {7, "x"}.
TEST(ExecRemoteFunction, SendsTheNameFirstAndSplitsTheAnswer)
{
    struct Case {
        const char* label;
        QVariant in;
        QVariantList expectedSent;
        QVariant answer;
        QVariantList expectedOut;
        QString expectedError;
    };
    // Input that is no array is dropped and not wrapped: 5 sends the name alone. An answer that is
    // no array, such as 3, gives an empty output array and no error text.
    const QList<Case> cases{
        {"empty input", QVariant(), {QStringLiteral("DiviPol")}, QVariantList{QString(), 7, QStringLiteral("x")},
         {7, QStringLiteral("x")}, QString()},
        {"not an array", QVariant(5), {QStringLiteral("DiviPol")}, QVariantList{QString()}, {}, QString()},
        {"input in order", QVariantList{1, QStringLiteral("b")}, {QStringLiteral("DiviPol"), 1, QStringLiteral("b")},
         QVariantList{QString()}, {}, QString()},
        {"only the error element", QVariantList{}, {QStringLiteral("DiviPol")},
         QVariantList{QStringLiteral("sin datos")}, {}, QStringLiteral("sin datos")},
        {"answer not an array", QVariantList{}, {QStringLiteral("DiviPol")}, QVariant(3), {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GenericServer server;
        server.answer = c.answer;
        // Both outputs start with a wrong value, so a call that leaves one of them untouched fails
        // the comparison below.
        QVariant out = QStringLiteral("stale");
        QString error = QStringLiteral("stale");
        EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunction(server, QStringLiteral("DiviPol"), c.in, out, error), 0);
        EXPECT_EQ(server.sent, c.expectedSent);
        // Checked before toList(), which turns a value that is no list into an empty one and would
        // so satisfy the cases that expect an empty output.
        ASSERT_TRUE(var::isArray(out));
        EXPECT_EQ(out.toList(), c.expectedOut);
        EXPECT_EQ(error, c.expectedError);
    }
}

// The TS variant does not let the exception out: it returns 1 and puts the text into the error
// argument. The function name is quoted with inner quotes doubled, so O'Brien appears as
// 'O''Brien', and the exception's message follows on a second line.
TEST(ExecRemoteFunction, ErrorsBecomeResultOne)
{
    GenericServer server;
    server.fail = true;
    QVariant out;
    QString error;
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(server, QStringLiteral("O'Brien"), QVariant(), out, error), 1);
    EXPECT_EQ(error, QString::fromUtf8("Error al llamar la función remota 'O''Brien'\r\nError: connection reset"));

    // A result that is no integer is an error too.
    GenericServer text;
    // The call itself succeeds here. The failure comes from turning "abc" into the integer result,
    // and it is reported with the same opening text as a failed call.
    text.result = QStringLiteral("abc");
    text.answer = QVariantList{QString()};
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(text, QStringLiteral("F"), QVariant(), out, error), 1);
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("Error al llamar la función remota 'F'")));
}

TEST(ValOfVarArray, TakesTheElementOrTheDefault)
{
    // Valid indexes run from 0 to 3, so the case with index 4 is the first one past the end.
    // Elements 1 and 2 hold the two kinds of missing value, null and empty, and both give way to
    // the default.
    const QVariant arr = QVariantList{1, var::null(), QVariant(), QStringLiteral("x")};
    struct Case {
        const char* label;
        QVariant value;
        int index;
        QVariant def;
        QVariant expected;
    };
    // The default 9 differs from the array's values, so a result of 9 can only come from the
    // default. An empty default is not handed back as it is but as null, which the last row shows.
    const QList<Case> cases{
        {"element", arr, 0, 9, 1},
        {"null element takes default", arr, 1, 9, 9},
        {"empty element takes default", arr, 2, 9, 9},
        {"beyond the bound", arr, 4, 9, 9},
        {"negative index", arr, -1, 9, 9},
        {"not an array", QVariant(5), 0, 9, 9},
        {"null default gives null", QVariant(5), 0, var::null(), var::null()},
        {"empty default gives null", arr, 7, QVariant(), var::null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QVariant v = TFrmCliAncestro::ValOfVarArray(c.value, c.index, c.def);
        EXPECT_TRUE(var::equals(v, c.expected)) << var::toString(v).toStdString();
    }
    // With the default left out, a value that is no array gives null.
    EXPECT_TRUE(var::isNull(TFrmCliAncestro::ValOfVarArray(QVariant(), 0)));
}

// The result is the text between the two markers, and the flag adds the markers themselves. [BOF]
// and [EOF] stand for the ends of the text and add nothing: "uno<a>dos" from [BOF] to <a> gives
// "uno", or "uno<a>" with the flag set.
TEST(CopyFromTo, MarkersAndEnds)
{
    struct Case {
        const char* s;
        const char* a;
        const char* b;
        bool include;
        const char* expected;
    };
    // The last three rows give an empty text: no marker at all, a missing start marker, and an end
    // marker that stands only before the start marker.
    const QList<Case> cases{
        {"uno<a>dos</a>tres", "<a>", "</a>", false, "dos"},
        {"uno<a>dos</a>tres", "<a>", "</a>", true, "<a>dos</a>"},
        {"uno<a>dos", "[BOF]", "<a>", false, "uno"},
        {"uno<a>dos", "[BOF]", "<a>", true, "uno<a>"},
        {"uno<a>dos", "<a>", "[EOF]", false, "dos"},
        {"uno<a>dos", "<a>", "[EOF]", true, "<a>dos"},
        {"todo", "[BOF]", "[EOF]", false, "todo"},
        {"sin marcas", "<a>", "</a>", false, ""},
        {"uno</a>", "<a>", "</a>", false, ""},
        {"</a>uno<a>", "<a>", "</a>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(TFrmCliAncestro::CopyFromTo(QString::fromUtf8(c.s), QString::fromUtf8(c.a), QString::fromUtf8(c.b),
                                              c.include),
                  QString::fromUtf8(c.expected));
    }
}

TEST(TKListComponents, LooksUpByTrimmedNameAndFreesWhatIsAlive)
{
    QObject owner;
    // Held by pointer so that the registry can be destroyed while the owner still lives, which
    // lets the test see what it frees.
    auto registry = std::make_unique<TKListComponents>();
    auto* lng = new TKLngDefi(&owner);
    lng->setName(QStringLiteral("KLngDefiTarvel"));
    auto* other = new QObject(&owner);
    other->setObjectName(QStringLiteral("MnuParametros"));
    auto* gone = new QObject(&owner);
    registry->add(lng);
    registry->add(other);
    registry->add(gone);
    // Deleting a registered object must empty its slot without moving the others. Position 2 stays
    // in the list and is asked about below, where a stale pointer would be read after its object
    // is gone.
    delete gone;

    // The lookup ignores outer blanks and letter case.
    EXPECT_EQ(registry->itemByName(QStringLiteral("  klngdefitarvel ")), lng);
    EXPECT_EQ(registry->itemByName(QStringLiteral("nadie")), nullptr);
    EXPECT_TRUE(registry->isClass(QStringLiteral("KLngDefiTarvel"), TKLngDefi::staticMetaObject));
    EXPECT_FALSE(registry->isClass(QStringLiteral("MnuParametros"), TKLngDefi::staticMetaObject));
    EXPECT_FALSE(registry->isClass(QStringLiteral("nadie"), QObject::staticMetaObject));
    EXPECT_TRUE(registry->isClassAt(1, QObject::staticMetaObject));
    EXPECT_FALSE(registry->isClassAt(2, QObject::staticMetaObject)) << "an empty slot";

    // The registry deletes the two objects still alive. As QObjects they leave their parent when
    // deleted, so the owner ends without children and does not delete them a second time.
    registry.reset();
    EXPECT_TRUE(owner.children().isEmpty());
}

TEST(DetailExportList, RegistersOnceAndListsTitles)
{
    TClientDataSet a, b, never;
    a.setCommandText(QStringLiteral("  SELECT * FROM BI_DTPNF  "));
    TFrmCliAncestro::ExportarConDetalle_Agregar(&a, QStringLiteral("  Perfil  "));
    // A second registration of the same dataset changes nothing: the count stays at 2 with the
    // other dataset, and the first title, trimmed to "Perfil", is kept.
    TFrmCliAncestro::ExportarConDetalle_Agregar(&a, QStringLiteral("Otro título"));
    TFrmCliAncestro::ExportarConDetalle_Agregar(&b, QStringLiteral("   "));
    TKDatasetToExportList* list = masterglobals::detailExportList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->items(0)->titulo(), QStringLiteral("Perfil"));
    EXPECT_EQ(list->items(0)->sqlInicial(), QStringLiteral("SELECT * FROM BI_DTPNF"));
    // The given titles come first and the registered ones after them. A blank given title is left
    // out, while a blank registered one stays as an empty text. That keeps the registered entries
    // in step with their positions in the list.
    EXPECT_EQ(list->titulos({QString::fromUtf8("Exportación estándar"), QStringLiteral("  ")}),
              (QStringList{QString::fromUtf8("Exportación estándar"), QStringLiteral("Perfil"), QString()}));

    // Removing a dataset that was not registered is allowed and leaves the list as it was.
    TFrmCliAncestro::ExportarConDetalle_Eliminar(&never);
    EXPECT_EQ(list->count(), 2);
    TFrmCliAncestro::ExportarConDetalle_Eliminar(&a);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->items(0)->dataSet(), &b);
    // The list still refers to a dataset local to this test, so it is deleted here, and the global
    // is cleared so that later code does not follow a dead pointer.
    delete list;
    masterglobals::setDetailExportList(nullptr);
}

TEST(InputOptionSelect, BuildsTheDialogAndAnswersTheChoice)
{
    TFrmCliAncestro form;
    struct Case {
        const char* label;
        int initial;
        int pick;       // -1: leave the selection
        bool accept;
        int expected;
        int selectedAtShow;
    };
    // The answer is the index of the chosen option, or -1. Cancelling gives -1 even with option 1
    // selected. An initial index of 5 with three options selects nothing, so accepting it also
    // gives -1.
    const QList<Case> cases{
        {"accepted initial", 0, -1, true, 0, 0},
        {"accepted other", 0, 2, true, 2, 0},
        {"cancelled with a selection", 1, -1, false, -1, 1},
        {"initial beyond the last", 5, -1, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No case expects -2, so the value betrays a callback that did not run.
        int selectedAtShow = -2;
        QSize size;
        // The callback takes the user's place: it receives the dialog, and its return value is the
        // modal result. The scope lasts for one case, so each case has its own driver.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("dlgInputSelect"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Exportar"));
            auto* group = d->findChild<TDBRadioGroup*>(QStringLiteral("rdgTipSele"));
            auto* ok = d->findChild<TBitBtn*>(QStringLiteral("btnOk"));
            auto* cancel = d->findChild<TBitBtn*>(QStringLiteral("btnCancel"));
            // An ASSERT would not compile in a lambda that returns int, because it expands to a
            // plain return. Hence the EXPECT followed by an explicit way out.
            EXPECT_TRUE(group && ok && cancel);
            if (!group || !ok || !cancel)
                return int(QDialog::Rejected);
            // The caller passed an empty caption, so the group shows its standard text. The option
            // " Texto " arrives trimmed.
            EXPECT_EQ(group->caption(), QString::fromUtf8("Seleccione una opción"));
            EXPECT_EQ(group->items(), (QStringList{QStringLiteral("Texto"), QStringLiteral("XML"), QStringLiteral("Excel")}));
            EXPECT_EQ(group->geometry().topLeft(), QPoint(8, 8));
            // The height grows by 28 for each option, here 84. The buttons stand 8 to the right of
            // the group, one above the other, at heights 8 and 41.
            EXPECT_EQ(group->height(), 28 * 3);
            EXPECT_EQ(ok->geometry(), QRect(group->x() + group->width() + 8, 8, 75, 25));
            EXPECT_EQ(cancel->geometry(), QRect(ok->x(), 8 + 25 + 8, 75, 25));
            EXPECT_EQ(ok->text(), QStringLiteral("Aceptar"));
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar"));
            size = d->size();
            // Read before the pick below, since it must show what the initial index selected.
            selectedAtShow = group->itemIndex();
            if (c.pick >= 0)
                group->setItemIndex(c.pick);
            (c.accept ? ok : cancel)->click();
            return d->result();
        });
        EXPECT_EQ(form.InputOptionSelect(QStringLiteral("  Exportar "),
                                         {QStringLiteral(" Texto "), QStringLiteral("XML"), QStringLiteral("Excel")},
                                         c.initial, QString()),
                  c.expected);
        EXPECT_EQ(selectedAtShow, c.selectedAtShow);
        EXPECT_GE(size.height(), 8 + 28 * 3 + 8);
        EXPECT_GE(size.width(), 287);
    }
}

TEST(InputOptionSelect, WidensTheGroupForLongTexts)
{
    TFrmCliAncestro form;
    const QString longOption(60, QLatin1Char('W'));
    int groupWidth = 0;
    int dialogWidth = 0;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        auto* group = d->findChild<TDBRadioGroup*>(QStringLiteral("rdgTipSele"));
        EXPECT_EQ(group->caption(), QStringLiteral("Tipo"));
        groupWidth = group->width();
        dialogWidth = d->width();
        return int(QDialog::Rejected);
    });
    form.InputOptionSelect(QStringLiteral("X"), {longOption}, 0, QStringLiteral(" Tipo "));
    // Sixty wide letters exceed the usual width, so the group has to grow to the text. The dialog
    // must follow it, with room for a 75 wide button and 24 of margins.
    EXPECT_GE(groupWidth, QFontMetrics(form.font()).horizontalAdvance(longOption));
    EXPECT_GE(dialogWidth, groupWidth + 75 + 24);
}

TEST(PropagateEnable, WholeTreeAndColours)
{
    QWidget root;
    auto* panel = new QFrame(&root);
    auto* edit = new QLineEdit(panel);
    auto* button = new QPushButton(panel);
    // The first colour is for enabled controls and the second for disabled ones. They are written
    // blue, green, red from the high byte down, so 0x000000FF is pure red. An edit takes the
    // colour as its Base, a panel as its Window.
    TFrmCliAncestro::PropagateEnable(&root, false, 0x00FFFFFF, 0x000000FF);
    EXPECT_FALSE(root.isEnabled());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 0, 0));

    const QColor before = edit->palette().color(QPalette::Base);
    // The list form touches only the widgets it is given. The edit's own state is read with
    // isEnabledTo(), because isEnabled() would still be false under a disabled panel.
    TFrmCliAncestro::PropagateEnable(QList<QWidget*>{edit}, true, TFrmCliAncestro::kClNone, 0);
    EXPECT_TRUE(edit->isEnabledTo(panel)) << "enabled itself; its panel stays disabled";
    EXPECT_FALSE(panel->isEnabledTo(&root));
    EXPECT_EQ(edit->palette().color(QPalette::Base), before) << "no colour keeps the colour";
}

TEST(PageAndCentring, TabsAndPositions)
{
    QTabWidget tabs;
    for (int i = 0; i < 3; ++i)
        tabs.addTab(new QWidget, QStringLiteral("t%1").arg(i));
    TFrmCliAncestro::SetPageControlTab(&tabs, 2, true, true);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_FALSE(tabs.isTabVisible(0));
    EXPECT_TRUE(tabs.isTabVisible(2));
    // There are three pages, so 7 selects none and page 2 stays current. With both flags false,
    // the tab of the current page is hidden too.
    TFrmCliAncestro::SetPageControlTab(&tabs, 7, false, false);
    EXPECT_EQ(tabs.currentIndex(), 2) << "an index outside the pages keeps the page";
    EXPECT_FALSE(tabs.isTabVisible(2));

    QWidget parent;
    parent.resize(301, 201);
    auto* child = new QWidget(&parent);
    child->setGeometry(0, 7, 51, 31);
    // Halves are whole numbers: 301 gives 150 and 51 gives 25, so x is 125. Without the last flag
    // the height of 7 is kept; with it, y becomes 100 - 15 = 85.
    TFrmCliAncestro::CenterControl(child, &parent, false);
    EXPECT_EQ(child->pos(), QPoint(150 - 25, 7));
    TFrmCliAncestro::CenterControl(child, &parent, true);
    EXPECT_EQ(child->pos(), QPoint(125, 100 - 15));
}

TEST(Traducir, RegistryComponentFirstThenTheFormsOwn)
{
    TFrmCliAncestro form;
    auto* label = new QLineEdit(&form);
    label->setObjectName(QStringLiteral("EdtNombre"));
    auto* main = new TKLngDefi(&form);
    main->setName(QStringLiteral("KLngDefiTarvel"));
    auto* own = new TKLngDefi(&form);
    own->setName(QStringLiteral("KLngDefiPropio"));
    // Declared after the form, so it is destroyed first. It frees the component registered in it,
    // which then leaves the form's children before the form deletes its own.
    TKListComponents registry;
    registry.add(main);
    masterglobals::setComponentRegistry(&registry);

    auto* caption = new QPushButton(QStringLiteral("Nombre"), &form);
    main->setJsonText(QStringLiteral(R"({"texto":{"traducciones":[{"original":"Nombre","traducido":"Name"}]}})"));
    // Both entries are needed to prove the order. Registry first gives Nombre, Name, Nom. The
    // other way round, Nombre would become Nome, for which the registry's component has no entry.
    own->setJsonText(QStringLiteral(R"({"texto":{"traducciones":[{"original":"Name","traducido":"Nom"},{"original":"Nombre","traducido":"Nome"}]}})"));
    form.Traducir(&form);
    // The registry's translation ran first; the form's own then translated its result.
    EXPECT_EQ(caption->text(), QStringLiteral("Nom"));
    // The registry is local to this test, so the global must let go of it before it is destroyed.
    masterglobals::setComponentRegistry(nullptr);
}

} // namespace

/*
 * Pins down how TKLngDefi turns a JSON document into three dictionaries and applies them to an
 * object tree. Tests of the dictionary and of document handling come first, followed by the passes
 * over plain text, control entries and dataset fields. The English words expected come from
 * idioma_en.json, except where a test writes its own JSON. The document is set first and
 * translate() is called next; that call is where a bad document fails, and the results are read
 * after it.
 */
#include "QtPrinters.h"
#include "TranslationFakes.h"

#include "platform/core/Exception.h"
#include "translation/TKLngDefi.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A missing file is recorded as a failure but doesn't stop the test: readAll() on the unopened
// file gives an empty string, so the caller goes on with an empty document and its own checks may
// fail as well.
QString fixture()
{
    QFile f(QStringLiteral(LNG_FIXTURES "/idioma_en.json"));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "fixture missing";
    return QString::fromUtf8(f.readAll());
}

QString translationOf(const TKLngDictionary& d, const QString& source)
{
    const TKLanguage* found = d.find(source);
    return found ? found->TRA_DUCC : QStringLiteral("<none>");
}

// Installs a field access for one test.
class FieldAccessScope {
public:
    // setFieldAccess() hands back the access it replaces, which the destructor reinstalls even
    // when an ASSERT leaves the test early. Null is accepted and selects the default access.
    // Declare the scope before the TKLngDefi that uses it, so that it is destroyed after it.
    explicit FieldAccessScope(ILngFieldAccess* access) : m_previous(TKLngDefi::setFieldAccess(access)) {}
    ~FieldAccessScope() { TKLngDefi::setFieldAccess(m_previous); }

private:
    ILngFieldAccess* m_previous;
};

} // namespace

TEST(TKLngDictionary, KeysIgnoreCaseAndSurroundingBlanks)
{
    TKLngDictionary d;
    // Blanks are trimmed from both sides of the pair: the key is found without them and the result
    // is "Start date". Blanks inside a key count, so "Fecha  de Inicio" with two of them finds
    // nothing.
    d.add(QStringLiteral("  Fecha de Inicio "), QStringLiteral("  Start date "));
    d.add(QStringLiteral("Año"), QStringLiteral("Year"));
    // The same key as "Año" once case is ignored, so this pair replaces the one before it. Looking
    // up "AÑO" shows that case folding also covers letters outside ASCII.
    d.add(QStringLiteral("año"), QStringLiteral("Year (last)"));
    // A key of blanks trims down to nothing and can't be found again, neither as "" nor as "   ".
    d.add(QStringLiteral("   "), QStringLiteral("Blank"));
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"Fecha de Inicio", "Start date"},
        {"FECHA DE INICIO", "Start date"},
        {"\tfecha de inicio  ", "Start date"},
        {"Fecha  de Inicio", "<none>"},
        {"AÑO", "Year (last)"},
        {"", "<none>"},
        {"   ", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(translationOf(d, QString::fromUtf8(c.source)), QString::fromUtf8(c.expected));
    }
}

TEST(TKLngDefi, DictionariesFromTheDocument)
{
    TKLngDefi lng;
    lng.setJsonText(fixture());
    // An object without children is enough: the run has nothing to translate but still builds the
    // dictionaries.
    QObject nothing;
    lng.translate(&nothing);
    // An ASSERT, because the lookups below mean nothing if the dictionaries weren't built.
    ASSERT_TRUE(lng.diccionarios());

    const struct {
        const TKLngDictionary& dictionary;
        const char* source;
        const char* expected;
    } cases[] = {
        {lng.textoPlano(), "nombre", "Name"},
        {lng.textoPlano(), "Guardar registro", "Save record"},
        {lng.textoPlano(), "Consultar", "Search"},              // listed twice: the last wins
        {lng.textoPlano(), "Sin traducción", "<none>"},         // a pair without a translation
        {lng.textoPlano(), "NOM_CURS", "<none>"},               // field names are another dictionary
        {lng.campos(), "NOM_CURS", "Course name"},
        {lng.campos(), "fec_inic", "Begins"},
        {lng.campos(), "Nombre", "<none>"},
        {lng.etiquetas(), "tipo_curso", "Course type"},
        {lng.etiquetas(), "Nombre", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(translationOf(c.dictionary, QString::fromUtf8(c.source)), QString::fromUtf8(c.expected));
    }
}

TEST(TKLngDefi, MissingOrMalformedMembersLeaveTheirDictionaryEmpty)
{
    TKLngDefi lng;
    // Three kinds of member in one document: "campo" holds a string where an array is expected,
    // "etiqueta" is absent, and "otro" is a name that isn't used. The first two give empty
    // dictionaries without an error. If "otro" were read as well, the label could end up as "X"
    // instead of "Name".
    lng.setJsonText(QStringLiteral(R"({"texto": {"traducciones": [{"original": "Nombre", "traducido": "Name"}]},
                                      "campo": {"traducciones": "NOM_CURS"},
                                      "otro": {"traducciones": [{"original": "Nombre", "traducido": "X"}]}})"));
    QLabel form;
    auto* label = new QLabel(QStringLiteral("Nombre"), &form);
    lng.translate(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Name"));
    EXPECT_TRUE(lng.campos().isEmpty());
    EXPECT_TRUE(lng.etiquetas().isEmpty());
}

TEST(TKLngDefi, DocumentThatIsNotAJsonObjectFailsTheTranslation)
{
    // A truncated object, valid JSON whose root is an array, and text that isn't JSON at all. The
    // three must fail in the same way.
    for (const char* text : {"{\"texto\": ", "[{\"original\": \"a\"}]", "no es json"}) {
        SCOPED_TRACE(text);
        TKLngDefi lng;
        lng.setJsonText(QString::fromUtf8(text));
        QObject form;
        // setJsonText() stands outside the check because it takes the bad text without complaint;
        // the exception comes from translate(), and diccionarios() stays false after it.
        EXPECT_THROW(lng.translate(&form), Exception);
        EXPECT_FALSE(lng.diccionarios());
    }
}

TEST(TKLngDefi, EmptyDocumentTranslatesNothing)
{
    TKLngDefi lng;
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Nombre"), &form);
    // With no document set, the run is a quiet no-op, unlike the malformed text above, which
    // throws. It leaves diccionarios() false, so the fixture set next is still loaded by the same
    // object.
    EXPECT_NO_THROW(lng.translate(&form));
    EXPECT_FALSE(lng.diccionarios());

    lng.setJsonText(fixture());
    lng.translate(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Name"));

    label->setText(QStringLiteral("Nombre"));
    // Clearing the document switches translation off even though the dictionaries have been built:
    // "Nombre" stays. A different document that isn't empty behaves otherwise, as the next test
    // shows.
    lng.setJsonText(QString());
    lng.translate(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Nombre"));
}

TEST(TKLngDefi, LaterDocumentDoesNotRebuildTheDictionaries)
{
    TKLngDefi lng;
    lng.setJsonText(fixture());
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Nombre"), &form);
    lng.translate(&form);
    // Back to the source text, since "Name" from the first run would leave the second run nothing
    // to look up.
    label->setText(QStringLiteral("Nombre"));

    // "Nom" would appear if this document were loaded. "Name" shows that the dictionaries of the
    // first run are still in use, so a change of language needs a new TKLngDefi.
    lng.setJsonText(QStringLiteral(R"({"texto": {"traducciones": [{"original": "Nombre", "traducido": "Nom"}]}})"));
    lng.translate(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Name"));
}

// One form with every kind of text the plain-text pass reaches, and texts it must keep.
class PlainTextPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same text as the title of dlgHijo below. The dialog's title becomes "Courses" while
        // this one stays, because the object passed to translate() keeps its own caption.
        form.setWindowTitle(QStringLiteral("Cursos"));
        add<QLabel>("lblNombre")->setText(QStringLiteral("  nombre "));
        auto* save = add<QPushButton>("btnGuardar");
        save->setText(QStringLiteral("GUARDAR REGISTRO"));
        save->setToolTip(QStringLiteral("Consultar"));
        add<QLabel>("lblSinTraduccion")->setText(QStringLiteral("Sin traducción"));
        add<QLabel>("lblApellido")->setText(QStringLiteral("Apellido"));
        add<QGroupBox>("grpDatos")->setTitle(QStringLiteral("Datos básicos"));

        auto* combo = add<QComboBox>("cmbTipo");
        // The second argument is the item's data. The test reads it back next to the text, as in
        // "In-house=I", to show that translating an item leaves its data alone.
        combo->addItem(QStringLiteral("Interno"), QStringLiteral("I"));
        combo->addItem(QStringLiteral("Externo"), QStringLiteral("E"));
        combo->addItem(QStringLiteral("Virtual"), QStringLiteral("V"));
        combo->addItem(QStringLiteral("Otro"), QStringLiteral("O"));
        // Not the index a filled combo starts with, so a selection lost while the items are
        // rewritten would show.
        combo->setCurrentIndex(2);

        auto* list = add<QListWidget>("lstTipos");
        list->addItems({QStringLiteral("Externo"), QStringLiteral("Nadie")});

        auto* tabs = add<QTabWidget>("pgcCursos");
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tabFecha"));
        tabs->addTab(page, QStringLiteral("Fecha de inicio"));

        auto* menu = add<QMenu>("mnuArchivo");
        menu->setTitle(QStringLiteral("Archivo"));
        auto* close = new QAction(QStringLiteral("Cerrar"), menu);
        close->setObjectName(QStringLiteral("actCerrar"));
        close->setStatusTip(QStringLiteral("Consultar"));
        menu->addAction(close);

        auto* choice = add<FakeChoice>("rdgTipo");
        choice->setCaption(QStringLiteral("Cursos"));
        choice->setItems({QStringLiteral("Interno"), QStringLiteral("Otro"), QStringLiteral("Externo")});
        choice->setItemIndex(1);
        // Cleared after the setup calls, so the counter reflects what translate() writes and
        // nothing earlier.
        choice->itemWrites = 0;

        // The empty title in the middle must keep its place: the expected result is
        // "Name||External", not a shorter list.
        add<FakeTitled>("kTitulos")->setTitulos({QStringLiteral("Nombre"), QString(), QStringLiteral("Externo")});

        // A child window is a boundary: its title is translated with the form, but the label
        // inside it keeps "Nombre".
        auto* dialog = add<QDialog>("dlgHijo");
        dialog->setWindowTitle(QStringLiteral("Cursos"));
        auto* inner = new QLabel(QStringLiteral("Nombre"), dialog);
        inner->setObjectName(QStringLiteral("lblDentroDelDialogo"));

        // The text is one that gets translated elsewhere on the form, so the object name is what
        // makes the pass skip this label.
        add<QLabel>("qt_interna")->setText(QStringLiteral("Nombre"));

        // Owned by the form and deleted with it, so the fixture needs no TearDown. It is also a
        // child of the tree it translates.
        lng = new TKLngDefi(&form);
        lng->setName(QStringLiteral("KLngDefiTarvel"));
        lng->setJsonText(fixture());
    }

    template <typename T>
    T* add(const char* name)
    {
        T* c = nullptr;
        if constexpr (std::is_base_of_v<QWidget, T>)
            c = new T(&form);
        else
            c = new T(&form);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    }
    // findChild() searches the whole tree, which is how the action inside the menu and the label
    // inside the dialog are found. It returns null when name or type don't match, and the callers
    // use the result unchecked, so the names here must agree with those given to add().
    template <typename T>
    T* get(const char* name)
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }

    QWidget form;
    TKLngDefi* lng = nullptr;
};

TEST_F(PlainTextPass, TranslatesCaptionsHintsAndItemsAndKeepsWhatIsNotListed)
{
    lng->translate(&form);

    const struct {
        const char* what;
        // A callable rather than a string, so the text is read inside the loop, when the table
        // entry is checked.
        std::function<QString()> text;
        const char* expected;
    } cases[] = {
        {"label differing in case and blanks", [&] { return get<QLabel>("lblNombre")->text(); }, "Name"},
        {"button caption", [&] { return get<QPushButton>("btnGuardar")->text(); }, "Save record"},
        {"button hint", [&] { return get<QPushButton>("btnGuardar")->toolTip(); }, "Search"},
        {"pair without translation", [&] { return get<QLabel>("lblSinTraduccion")->text(); }, "Sin traducción"},
        {"word not listed", [&] { return get<QLabel>("lblApellido")->text(); }, "Apellido"},
        {"group box title", [&] { return get<QGroupBox>("grpDatos")->title(); }, "Basic data"},
        {"combo items", [&] {
             auto* c = get<QComboBox>("cmbTipo");
             QStringList l;
             for (int i = 0; i < c->count(); ++i)
                 l << c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
             return l.join(QLatin1Char('|'));
         }, "In-house=I|External=E|Online=V|Otro=O"},
        {"list widget items", [&] {
             auto* l = get<QListWidget>("lstTipos");
             return l->item(0)->text() + QLatin1Char('|') + l->item(1)->text();
         }, "External|Nadie"},
        {"tab page caption", [&] { return get<QTabWidget>("pgcCursos")->tabText(0); }, "Start date"},
        {"menu title", [&] { return get<QMenu>("mnuArchivo")->title(); }, "File"},
        {"menu item caption", [&] { return get<QAction>("actCerrar")->text(); }, "Close"},
        {"menu item hint", [&] { return get<QAction>("actCerrar")->statusTip(); }, "Search"},
        {"published caption", [&] { return get<FakeChoice>("rdgTipo")->caption(); }, "Courses"},
        {"published items", [&] { return get<FakeChoice>("rdgTipo")->items().join(QLatin1Char('|')); }, "In-house|Otro|External"},
        {"published titles", [&] { return get<FakeTitled>("kTitulos")->titulos().join(QLatin1Char('|')); }, "Name||External"},
        {"child window title", [&] { return get<QDialog>("dlgHijo")->windowTitle(); }, "Courses"},
        {"contents of a child window", [&] { return get<QLabel>("lblDentroDelDialogo")->text(); }, "Nombre"},
        {"internal child", [&] { return get<QLabel>("qt_interna")->text(); }, "Nombre"},
        {"the form's own caption", [&] { return form.windowTitle(); }, "Cursos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text(), QString::fromUtf8(c.expected));
    }
}

TEST_F(PlainTextPass, ItemIndexIsKeptWhenItemsAreTranslated)
{
    lng->translate(&form);
    EXPECT_EQ(get<QComboBox>("cmbTipo")->currentIndex(), 2);
    auto* choice = get<FakeChoice>("rdgTipo");
    // Two of the three items change, yet the list is written once: the new list is put together
    // first and then set as a whole. The chosen index 1 has to survive that write.
    EXPECT_EQ(choice->itemWrites, 1);
    EXPECT_EQ(choice->itemIndex(), 1);
}

TEST_F(PlainTextPass, TranslatingTwiceChangesNothingMore)
{
    lng->translate(&form);
    auto* choice = get<FakeChoice>("rdgTipo");
    // The first run has written the items once, so the count starts again from zero. In the second
    // run no item changes, and then the list must not be written at all, not even with equal
    // contents.
    choice->itemWrites = 0;
    lng->translate(&form);
    EXPECT_EQ(get<QPushButton>("btnGuardar")->text(), QStringLiteral("Save record"));
    EXPECT_EQ(choice->itemWrites, 0);
}

TEST(TKLngDefi, ReportMemosOfThePlainMemoClassOnly)
{
    QObject module;
    auto* report = new FakeReport(&module);
    // The flag tells whether a memo is of the plain class. The first two hold the same words, so
    // the flag alone explains why one becomes "Start date" and the other stays. The blanks around
    // the first are dropped along with the old text.
    report->memos = {{QStringLiteral(" Fecha de inicio "), true},
                     {QStringLiteral("Fecha de inicio"), false},
                     {QStringLiteral("Apellido"), true}};
    TKLngDefi lng;
    lng.setJsonText(fixture());
    lng.translate(&module);
    EXPECT_EQ(report->memos[0].text, QStringLiteral("Start date"));
    EXPECT_EQ(report->memos[1].text, QStringLiteral("Fecha de inicio"));
    EXPECT_EQ(report->memos[2].text, QStringLiteral("Apellido"));
}

// Control entries translate through the "etiqueta" dictionary.
TEST(TKLngDefi, LabelPassUsesTheControlEntries)
{
    QWidget form;
    auto* lblTipo = new QLabel(QStringLiteral("Tipo"), &form);
    // Equal to the entry's label, so a pass that went on to the hint would turn it into "Course
    // type". It must stay, because the caption has already taken the translation.
    lblTipo->setToolTip(QStringLiteral("tipo_curso"));
    auto* lblInactivo = new QLabel(QStringLiteral("Tipo"), &form);
    auto* edtModo = new QLineEdit(&form);
    edtModo->setToolTip(QStringLiteral("Modo"));
    auto* cmbModo = new QComboBox(&form);
    cmbModo->addItems({QStringLiteral("Pres."), QStringLiteral("Dist."), QStringLiteral("Mixta")});
    cmbModo->setCurrentIndex(1);
    auto* lblNamed = new QLabel(QStringLiteral("Modalidad"), &form);
    lblNamed->setObjectName(QStringLiteral("modalidad"));

    auto* lng = new TKLngDefi(&form);
    lng->setJsonText(fixture());
    auto* e = lng->controles().add();
    // Labels are matched like other keys, without regard to blanks around them or to case: this
    // one and "TIPO_CURSO" below name the same "tipo_curso" entry. The second has no effect
    // because its entry is inactive.
    e->setEtiqueta(QStringLiteral(" tipo_curso "));
    e->setControl(lblTipo);
    e = lng->controles().add();
    e->setEtiqueta(QStringLiteral("TIPO_CURSO"));
    e->setControl(lblInactivo);
    e->setActivo(false);
    e = lng->controles().add();
    e->setEtiqueta(QStringLiteral("MODALIDAD"));
    e->setControl(edtModo);
    e = lng->controles().add();
    e->setEtiqueta(QStringLiteral("MODALIDAD"));
    // Lines are matched to combo items by position and their translations replace the item text:
    // "Pres." becomes "Classroom" and "Dist." becomes "Remote". The combo has three items and the
    // entry two lines, so "Mixta" is left as it was.
    e->setStrings({QStringLiteral("Presencial"), QStringLiteral("A distancia")});
    e->setControl(cmbModo);
    // No label is set on this entry, so the control's object name "modalidad" serves as the key
    // and gives "Mode".
    lng->controles().add()->setControl(lblNamed);

    lng->translate(&form);

    const struct {
        const char* what;
        // A plain string, filled while the table is built, so the table has to stand after
        // translate().
        QString actual;
        const char* expected;
    } cases[] = {
        {"caption by label", lblTipo->text(), "Course type"},
        {"hint is left once the caption used the label", lblTipo->toolTip(), "tipo_curso"},
        {"inactive entry", lblInactivo->text(), "Tipo"},
        {"control without caption: hint", edtModo->toolTip(), "Mode"},
        {"items from the entry's lines", cmbModo->itemText(0) + QLatin1Char('|') + cmbModo->itemText(1) + QLatin1Char('|') + cmbModo->itemText(2),
         "Classroom|Remote|Mixta"},
        {"combo hint", cmbModo->toolTip(), "Mode"},
        {"label named after the control", lblNamed->text(), "Mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(cmbModo->currentIndex(), 1);
}

// Field labels: the plain-text pass reads display labels, the field pass (second) field
// names, and also renames the labels pointing at a control bound to the field.
class FieldPasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four fields for four outcomes. NOM_CURS and FEC_INIC are listed by text and by name,
        // FEC_FINA by text alone, COD_CURS by neither. The two dates share one display label, so
        // "Begins" against "Start date" shows that the field name is applied last and wins.
        ds.fields = {{QStringLiteral("NOM_CURS"), QStringLiteral("Nombre")},
                     {QStringLiteral("FEC_INIC"), QStringLiteral("Fecha de inicio")},
                     {QStringLiteral("FEC_FINA"), QStringLiteral("Fecha de inicio")},
                     {QStringLiteral("COD_CURS"), QStringLiteral("Código")}};
    }
    FakeDataSet ds;
    FakeFieldAccess access;
};

TEST_F(FieldPasses, DisplayLabelsAndBoundLabelsOfAForm)
{
    FieldAccessScope scope(&access);
    QWidget form;
    new FakeDataSource(&ds, &form);
    auto* edtNom = new QLineEdit(&form);
    // Blanks and lower case in the bound name must not prevent the match with NOM_CURS.
    edtNom->setProperty("dataField", QStringLiteral(" nom_curs "));
    auto* lblNom = new QLabel(QStringLiteral("Nom.:"), &form);
    lblNom->setBuddy(edtNom);
    auto* edtCod = new QLineEdit(&form);
    edtCod->setProperty("dataField", QStringLiteral("COD_CURS"));
    auto* lblCod = new QLabel(QStringLiteral("Cód.:"), &form);
    lblCod->setBuddy(edtCod);
    // Has the same text as lblNom but no buddy. That it stays "Nom.:" shows that lblNom changes
    // because of its bound field and not because of its text.
    auto* lblSolo = new QLabel(QStringLiteral("Nom.:"), &form);

    // Lives on the stack although it has a parent. That works because it is declared after form:
    // it is destroyed first and leaves the form's child list, whereas in the opposite order the
    // form would delete it.
    TKLngDefi lng(&form);
    lng.setJsonText(fixture());
    lng.translate(&form);

    const struct {
        const char* what;
        QString actual;
        const char* expected;
    } cases[] = {
        {"plain text, then field name", ds.labelOf(QStringLiteral("NOM_CURS")), "Course name"},
        {"field name wins over plain text", ds.labelOf(QStringLiteral("FEC_INIC")), "Begins"},
        {"plain text only", ds.labelOf(QStringLiteral("FEC_FINA")), "Start date"},
        {"not listed", ds.labelOf(QStringLiteral("COD_CURS")), "Código"},
        {"label bound to a translated field", lblNom->text(), "Course name"},
        {"label bound to a field not listed", lblCod->text(), "Cód.:"},
        {"label without a control", lblSolo->text(), "Nom.:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    }
}

TEST_F(FieldPasses, DataModuleFieldsAreTranslated)
{
    FieldAccessScope scope(&access);
    // A plain QObject as root, without widgets: both passes over the fields still run, the one by
    // name for NOM_CURS and the one by text for FEC_FINA.
    QObject dataModule;
    new FakeDataSource(&ds, &dataModule);
    TKLngDefi lng;
    lng.setJsonText(fixture());
    lng.translate(&dataModule);
    EXPECT_EQ(ds.labelOf(QStringLiteral("NOM_CURS")), QStringLiteral("Course name"));
    EXPECT_EQ(ds.labelOf(QStringLiteral("FEC_FINA")), QStringLiteral("Start date"));
}

// The default access knows the dataset layer's data sources only.
TEST_F(FieldPasses, DefaultAccessLeavesOtherFieldsAlone)
{
    FieldAccessScope scope(nullptr);
    QObject dataModule;
    new FakeDataSource(&ds, &dataModule);
    // A control that does get translated proves that the run took place; without it, an unchanged
    // field label could just as well mean that nothing ran.
    auto* title = new FakeChoice(&dataModule);
    title->setCaption(QStringLiteral("Nombre"));
    TKLngDefi lng;
    lng.setJsonText(fixture());
    lng.translate(&dataModule);
    EXPECT_EQ(title->caption(), QStringLiteral("Name"));
    // "Nombre" is a listed text, as the caption shows, and NOM_CURS is a listed field. The label
    // stays because the default access doesn't reach the fake source, so neither pass sees the
    // field.
    EXPECT_EQ(ds.labelOf(QStringLiteral("NOM_CURS")), QStringLiteral("Nombre"));
}

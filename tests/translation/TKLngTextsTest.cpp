// Texts the program puts together at run time, shows outside its components or keeps in
// its tables: patterns with markers, messages line by line, the questions of the dialog
// service, column titles of tables and data grids, and translations left blank.
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "translation/TKLngDefi.h"
#include "translation/TKLngDialogService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Builds the JSON text that setJsonText() takes: an object "texto" whose "traducciones" array
// holds one original/traducido object per pair, in the order given. Both halves are read as UTF-8,
// which keeps accented originals such as "Vacío" intact.
QString definition(const QList<std::pair<const char*, const char*>>& pairs)
{
    QJsonArray a;
    for (const auto& [o, t] : pairs)
        a.append(QJsonObject{{QStringLiteral("original"), QString::fromUtf8(o)}, {QStringLiteral("traducido"), QString::fromUtf8(t)}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("texto"), QJsonObject{{QStringLiteral("traducciones"), a}}}}).toJson());
}

// Shared by the three tests below, so a changed row can alter expectations in any of them. The
// second pattern numbers its markers against reading order, which shows that values are carried by
// marker number and not by position. The translation of "Vacío" is three spaces, so it is present
// but blank.
const QList<std::pair<const char*, const char*>> kPairs = {
    {"Motor :%1 Base :%2", "Engine: %1 Database: %2"},
    {"%2 de %1", "%1 of %2"},
    {"Eliminar Registro ?", "Delete record?"},
    {"Nombre", "Name"},
    {"Vacío", "   "},
    {"Ruta", "Path"},
    {"Archivos de texto", "Text files"},
    {"Buscar", "Find"},
};

TEST(TKLngTexts, TextsOutsideTheComponents)
{
    TKLngDefi lng;
    lng.setJsonText(definition(kPairs));
    // In "1.250 de 3.000" the pattern "%2 de %1" gives %2 = 1.250 and %1 = 3.000, and "%1 of %2"
    // then yields "3.000 of 1.250". "Tipo de gráfica:" has the same shape but is left alone,
    // because the marker that opens the pattern accepts only a number and "Tipo" is none.
    // "Identificación" contains the letters "de" without blanks around them, and "de Ventas" has
    // nothing before them for the marker to take, so neither matches.
    const struct {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"exact, case and blanks aside", "  eliminar registro ?", "Delete record?"},
        {"a pattern with its blanks as they come", "    Motor :PG  Base :tarvel", "Engine: PG Database: tarvel"},
        {"markers taken in any order", "1.250 de 3.000", "3.000 of 1.250"},
        {"a marker opening a pattern stands for a number", "Tipo de gráfica:", "Tipo de gráfica:"},
        {"a marker opening a pattern stands for a number, even with a count inside",
         "Proceso Cargue de 3 Archivos", "Proceso Cargue de 3 Archivos"},
        {"a marker after text stands for any text", "    Motor :PG 15.4  Base :de Ventas", "Engine: PG 15.4 Database: de Ventas"},
        {"a pattern's blanks are not found inside a word", "Identificación", "Identificación"},
        {"a marker stands for some text", "de Ventas", "de Ventas"},
        {"line by line", "Nombre\r\nRuta\nOtro", "Name\r\nPath\nOtro"},
        {"nothing listed", "Otro texto", "Otro texto"},
        {"a blank translation keeps the source", "Vacío", "Vacío"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lng.translateText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
    // A definition that cannot be parsed must not let an exception out of setJsonText(), and
    // lookups afterwards return the source text.
    TKLngDefi broken;
    broken.setJsonText(QStringLiteral("{ not json"));
    EXPECT_EQ(broken.translateText(QStringLiteral("Nombre")), QStringLiteral("Nombre"));
}

TEST(TKLngTexts, QuestionsGoThroughTheDefinition)
{
    TKLngDefi lng;
    lng.setJsonText(definition(kPairs));
    RecordingDialogService recorder;
    // The wrapper translates what it is asked and passes the question on to the recorder, so the
    // recorded calls show what a user would see. Both objects it works with are declared before it
    // and outlive it.
    TKLngDialogService dialogs(recorder, &lng);
    // Answers are scripted before any question is put, in the order the test asks them: message,
    // file, input.
    recorder.expect(MsgButton::Ok).expectSaveFile(QStringLiteral("/tmp/x.txt")).expectInput(QStringLiteral("a"));
    EXPECT_EQ(dialogs.messageBox(QStringLiteral("Nombre"), QStringLiteral("Eliminar Registro ?"), MsgIcon::Confirmation, MsgButtons::OkCancel),
              MsgButton::Ok);
    FileRequest file;
    file.caption = QStringLiteral("Buscar");
    // A filter alternates description and mask. The second pair has "Nombre" on both sides, a
    // listed text, so translating the whole string piece by piece would wrongly turn the mask into
    // "Name" as well.
    file.filter = QStringLiteral("Archivos de texto|*.txt;*.csv|Nombre|Nombre");
    EXPECT_EQ(dialogs.saveFile(file), QStringLiteral("/tmp/x.txt"));
    EXPECT_EQ(dialogs.inputQuery(QStringLiteral("Buscar"), QStringLiteral("Nombre"), QStringLiteral("Ruta")), QStringLiteral("a"));
    // Stops the test here if a call is missing, since the lines below index the list up to 2.
    ASSERT_EQ(recorder.calls().size(), 3);
    EXPECT_EQ(recorder.calls()[0].caption, QStringLiteral("Name"));
    EXPECT_EQ(recorder.calls()[0].text, QStringLiteral("Delete record?"));
    EXPECT_EQ(recorder.calls()[1].file.caption, QStringLiteral("Find"));
    // Descriptions are texts; the masks stay as they are, whatever they read.
    EXPECT_EQ(recorder.calls()[1].file.filter, QStringLiteral("Text files|*.txt;*.csv|Name|Nombre"));
    EXPECT_EQ(recorder.calls()[2].text, QStringLiteral("Name"));
    // "Ruta" is listed as "Path", yet it arrives unchanged: the prompt is translated, the proposed
    // value is not.
    EXPECT_EQ(recorder.calls()[2].value, QStringLiteral("Ruta"));
}

TEST(TKLngTexts, ColumnTitlesAndPlaceHolders)
{
    QWidget form;
    auto* table = new QTableWidget(0, 2, &form);
    table->setHorizontalHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Otro")});
    auto* view = new QTableView(&form);
    // The view does not take ownership of a model passed to setModel(), so the model is made its
    // child to be freed with it.
    auto* model = new QStandardItemModel(0, 2, view);
    model->setHorizontalHeaderLabels({QStringLiteral("Ruta"), QStringLiteral("Vacío")});
    view->setModel(model);
    auto* grid = new TDBGrid(&form);
    grid->columns()->add()->setTitleCaption(QStringLiteral("Nombre"));
    // The field name is deliberately a listed text: if translate() took it for a title, this
    // column would end up with an assigned one.
    grid->columns()->add()->setFieldName(QStringLiteral("Ruta"));
    auto* tree = new QTreeWidget(&form);
    tree->setHeaderLabels({QStringLiteral("Otro"), QStringLiteral("Nombre")});
    auto* edit = new QLineEdit(&form);
    edit->setPlaceholderText(QStringLiteral("Buscar"));
    auto* plain = new QPlainTextEdit(&form);
    plain->setPlaceholderText(QStringLiteral("Nombre"));
    auto* rich = new QTextEdit(&form);
    rich->setPlaceholderText(QStringLiteral("Ruta"));

    // Declared after the form it is given, so it is destroyed before the form is.
    TKLngDefi lng(&form);
    lng.setJsonText(definition(kPairs));
    // The titles and placeholders must be in place by now, as this call rewrites the texts it
    // finds under the form.
    lng.translate(&form);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Otro"));
    // Read from the model and not the view: the translated title is written back into the model's
    // header data.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Path"));
    // The blank translation must not wipe the title, so the source text stays.
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Vacío"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Otro"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Name"));
    EXPECT_EQ((*grid->columns())[0]->titleCaption(), QStringLiteral("Name"));
    // A column without a title of its own follows its field's label.
    EXPECT_FALSE((*grid->columns())[1]->titleCaptionAssigned());
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Find"));
    EXPECT_EQ(plain->placeholderText(), QStringLiteral("Name"));
    EXPECT_EQ(rich->placeholderText(), QStringLiteral("Path"));
}

} // namespace

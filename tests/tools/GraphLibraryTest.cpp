// The graph library as the course form meets it: the real libHwrGrafica.so, opened from the
// graph button over the form's rows; the aggregation table of every aggregate and chart
// type read back from the chart against the database's own GROUP BY; a graph saved by name
// (numbered by the server, its definition as JSON), listed in the menu and reopened; a
// saved graph whose fields are gone refused with a message.
#include "ToolsFixture.h"

#include "module/TDtmBiZelcu.h"
#include "platform/core/LibraryLoader.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/TSpeedButton.h"
#include "support/EmbeddedDatabase.h"
#include "tools/ToolsFeature.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPieSeries>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Runs f on the first top-level window of that name once it shows, then closes it.
void whenShown(const QString& name, std::function<void(QWidget*)> f)
{
    // Must be called before the action that opens the window. That action blocks in the window's
    // own event loop, and the timer fires inside that loop, which is how f gets to run while the
    // test itself is waiting.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, f] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == name) {
                // Stopped before f runs: f may enter further event loops, for a message box or a
                // wait, and another tick there would start f a second time on the same window.
                timer->stop();
                timer->deleteLater();
                f(w);
                // Ends the dialog's event loop so that the blocked click or trigger() can return
                // to the test.
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                return;
            }
        }
    });
    timer->start();
}

// Selects by visible text, as a user would. A failed ASSERT here leaves only this helper: the
// failure is recorded and the caller carries on.
void pick(QWidget* w, const char* combo, const QString& text)
{
    auto* c = w->findChild<QComboBox*>(QLatin1String(combo));
    ASSERT_NE(c, nullptr) << combo;
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
}

// What the chart shows; categories[i] belongs to values[i].
struct Drawn {
    QStringList categories;
    QList<double> values;
};

// Reads the chart back from the window's view, whatever its type. A pie carries label and value in
// each slice; bars and lines take the names from the horizontal axis and the numbers from the
// series.
Drawn drawn(QWidget* w)
{
    Drawn d;
    QChart* chart = w->findChild<QChartView*>(QStringLiteral("VistaGrafica"))->chart();
    // Without a series there is nothing to read, and both lists come back empty.
    if (chart->series().isEmpty())
        return d;
    QAbstractSeries* s = chart->series().first();
    if (auto* pie = qobject_cast<QPieSeries*>(s)) {
        for (QPieSlice* slice : pie->slices()) {
            d.categories << slice->label();
            d.values << slice->value();
        }
        return d;
    }
    const auto axes = chart->axes(Qt::Horizontal);
    if (auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first()))
        d.categories = axis->categories();
    // QAbstractBarSeries is the common base of plain and stacked bars, so one branch serves both.
    // Only the first bar set is read, which is enough for graphs with a single value field.
    if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
        for (int i = 0; i < bars->barSets().first()->count(); ++i)
            d.values << bars->barSets().first()->at(i);
    } else if (auto* line = qobject_cast<QLineSeries*>(s)) {
        // Only the height counts; the position in the list ties a point to its category.
        for (const QPointF& p : line->points())
            d.values << p.y();
    }
    return d;
}

// MOD_ACAD groups of the rows, with each aggregate of NUM_HORA, from the database itself.
struct Expected {
    // In the order of the SQL's ORDER BY. Each list in byAggregate runs parallel to it and is
    // keyed by the aggregate's name as the window shows it.
    QStringList categories;
    QHash<QString, QList<double>> byAggregate;
};

// Opens a second connection to the SQLite file under TARVEL_HOME and groups the rows there. The
// where text is appended to an existing condition, so it has to start with " AND ".
Expected expected(const QString& where)
{
    Expected e;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("graph-check"));
    db.setDatabaseName(qEnvironmentVariable("TARVEL_HOME") + QStringLiteral("/data/tarvel.db"));
    // If the file does not open, the result stays empty, which the caller catches by asserting
    // that there are categories.
    if (db.open()) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT MOD_ACAD, COUNT(*), SUM(NUM_HORA), AVG(NUM_HORA), MIN(NUM_HORA), MAX(NUM_HORA) "
                              "FROM BI_ZELCU WHERE COD_EMPR = 1") + where + QStringLiteral(" GROUP BY MOD_ACAD ORDER BY MOD_ACAD"));
        while (q.next()) {
            e.categories << q.value(0).toString();
            // Column 0 is the group, so the aggregates start at 1. The names below must keep the
            // order of the SELECT: COUNT is "Cantidad", SUM is "Suma", and so on to MAX.
            int i = 1;
            for (const char* a : {"Cantidad", "Suma", "Promedio", "Mínimo", "Máximo"})
                e.byAggregate[QString::fromUtf8(a)] << q.value(i++).toDouble();
        }
    }
    db.close();
    // removeDatabase() wants no live handle on the connection. The query went out of scope with
    // the block above, and this assignment drops the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("graph-check"));
    return e;
}

// A saved graph's definition as GN_DGRAF keeps it: the sum of NUM_HORA by that category.
QByteArray savedPlan(const QString& category, const QString& chart)
{
    // The stored words differ from those on screen: the tests below find "bars" shown as "Barras",
    // and "pie" stored after "Torta" is chosen.
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                     {QStringLiteral("category"), category},
                                     {QStringLiteral("values"), QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("NUM_HORA")},
                                                                                       {QStringLiteral("aggregate"), QStringLiteral("sum")}}}},
                                     {QStringLiteral("chart"), chart}})
        .toJson();
}

void clickItem(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
{
    // The click goes to the viewport because visualItemRect() is given in its coordinates, not in
    // those of the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
}

QStringList itemTexts(const QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

// Reads graphs 3 and 4, the two inserted by the edit and delete test, straight from the table, so
// it shows what was stored and not what a window displays. A deleted number gives no value and is
// left out.
QStringList savedGraphs()
{
    QStringList t;
    for (int number : {3, 4}) {
        const QVariant name = testsupport::embeddedValue(
            QStringLiteral("SELECT NOM_DGRA FROM GN_DGRAF WHERE FOR_DGRA = 'KBiZelcu' AND RMT_DGRA = ?"), {number});
        if (name.isValid() && !name.isNull())
            t << QStringLiteral("%1 %2").arg(number).arg(name.toString());
    }
    return t;
}

} // namespace

// Points the library loader at the folder with the companion libraries for the length of a test.
class GraphLibrary : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        LibraryLoader::setModuleFolder(QStringLiteral(TARVEL_COMPANIONS_DIR));
    }
    void TearDown() override
    {
        ToolsFixture::TearDown();
        // The folder is set through a static function and would otherwise carry over to later
        // tests in the process.
        LibraryLoader::setModuleFolder(QString());
    }
};

// One window goes through the whole grid of chart types and aggregates, then saves a graph. The
// stored row, the menu entry and the reopened window are checked in turn, each relying on the step
// before.
TEST_F(GraphLibrary, AggregatesTheRowsForEveryAggregateAndChartTypeAndSavesTheGraph)
{
    open();
    // The same text goes to the form's query and to expected(), so both work on the same rows.
    const QString where = QStringLiteral(" AND RMT_ZELC <= 40");
    query(where);
    ASSERT_GT(dtm->QryBiZelcu()->recordCount(), 0);
    const Expected e = expected(where);
    ASSERT_FALSE(e.categories.isEmpty());
    // The checks sit in a callback that would be skipped silently if the window never showed; the
    // flag proves that they ran.
    bool ran = false;
    whenShown(QStringLiteral("FrmGrafica"), [&](QWidget* w) {
        ran = true;
        pick(w, "CmbCategoria", QStringLiteral("MOD_ACAD"));
        pick(w, "CmbValor1", QStringLiteral("NUM_HORA"));
        // Four chart types times five aggregates: 20 combinations, each read back right after its
        // selection.
        for (const char* kind : {"Barras", "Barras apiladas", "Líneas", "Torta"}) {
            pick(w, "CmbTipo", QString::fromUtf8(kind));
            for (const char* aggregate : {"Cantidad", "Suma", "Promedio", "Mínimo", "Máximo"}) {
                SCOPED_TRACE(std::string(kind) + " " + aggregate);
                pick(w, "CmbAgregado1", QString::fromUtf8(aggregate));
                const Drawn d = drawn(w);
                const QList<double> want = e.byAggregate.value(QString::fromUtf8(aggregate));
                // Compares names and order, so the chart must list its groups as the database
                // sorts them. A failed ASSERT leaves only the callback, after which the window is
                // closed and the test goes on.
                ASSERT_EQ(d.categories, e.categories);
                ASSERT_EQ(d.values.size(), want.size());
                // The tolerance is relative: 1.2e-7 for a value of 120, with 1e-9 as the floor for
                // small ones. It absorbs rounding in sums and averages.
                for (qsizetype i = 0; i < want.size(); ++i)
                    EXPECT_NEAR(d.values[i], want[i], 1e-9 * std::max(1.0, std::abs(want[i])));
            }
        }
        // Hours by modality as bars, saved by name.
        pick(w, "CmbTipo", QStringLiteral("Barras"));
        // The loops ended on "Torta" and "Máximo", so type and aggregate are both set back before
        // saving.
        pick(w, "CmbAgregado1", QStringLiteral("Suma"));
        w->findChild<QLineEdit*>(QStringLiteral("EdtNombre"))->setText(QStringLiteral("Horas por modalidad"));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnGuardar")), Qt::LeftButton);
        // This is the form's first saved graph, hence number 1; the queries and the menu text
        // below depend on it.
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblEstado"))->text(), QStringLiteral("Gráfica guardada con el número 1."));
    });
    // Returns only once the window has closed, so the lines after it see the finished work of the
    // callback.
    QTest::mouseClick(form->speedButton(QStringLiteral("SpdBttnGraph")), Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    // Reads the definition from the table itself, to check what was stored and not what the window
    // still holds.
    const QJsonObject json = QJsonDocument::fromJson(
        testsupport::embeddedValue(QStringLiteral("SELECT GRA_PLAN FROM GN_DGRAF WHERE FOR_DGRA = 'KBiZelcu' AND RMT_DGRA = 1")).toByteArray())
                                 .object();
    EXPECT_EQ(json.value(QStringLiteral("category")).toString(), QStringLiteral("MOD_ACAD"));
    EXPECT_EQ(json.value(QStringLiteral("chart")).toString(), QStringLiteral("bars"));

    // The menu lists it after the insert; choosing it opens the same graph over the rows.
    QMenu* graphs = form->findChild<QMenu*>(QStringLiteral("Graficas1"));
    ASSERT_EQ(graphs->actions().size(), 5);
    // The text is built from the graph's number and name; Qt takes the character after & as the
    // keyboard shortcut.
    EXPECT_EQ(graphs->actions().last()->text(), QStringLiteral("&1 Horas por modalidad"));
    bool reopened = false;
    whenShown(QStringLiteral("FrmGrafica"), [&](QWidget* w) {
        reopened = true;
        // These selections can only come from the stored definition, since nothing is picked in
        // the reopened window.
        EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("CmbCategoria"))->currentText(), QStringLiteral("MOD_ACAD"));
        EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("CmbValor1"))->currentText(), QStringLiteral("NUM_HORA"));
        EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("CmbAgregado1"))->currentText(), QStringLiteral("Suma"));
        // Data must have been drawn on opening, with one value for each group found in the
        // database.
        EXPECT_EQ(drawn(w).values.size(), e.categories.size());
    });
    graphs->actions().last()->trigger();
    EXPECT_TRUE(reopened);
}

TEST_F(GraphLibrary, ASavedGraphWhoseFieldsAreGoneIsRefusedWithAMessage)
{
    // CAMPO_BORRADO is not among the fields of the rows, while the value field NUM_HORA is, so the
    // message should name just the first.
    const QByteArray plan = savedPlan(QStringLiteral("CAMPO_BORRADO"), QStringLiteral("pie"));
    open();
    // Inserted directly, because the window offers no way to save a graph on a field that does not
    // exist.
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_DGRAF (FOR_DGRA, RMT_DGRA, NOM_DGRA, GRA_PLAN) VALUES ('KBiZelcu', 5, 'Vieja', ?)"),
                               {plan});
    query(QStringLiteral(" AND RMT_ZELC <= 10"));
    QString message;
    // Prepared before graphOpen(), which shows the box and waits for its answer before returning.
    answerNextBox(&message, QMessageBox::Ok);
    form->tools()->graphOpen(5);
    EXPECT_EQ(message, QStringLiteral("La gráfica \"Vieja\" usa campos que no están en los datos consultados: CAMPO_BORRADO."));
}

// The edit and delete windows as a user works them: a graph picked with the mouse, renamed
// and given another chart type with the keys; an empty name refused; the delete asked
// first, answered no and then yes for the graph still selected; the menu follows.
TEST_F(GraphLibrary, TheEditAndDeleteWindowsRenameAndDeleteSavedGraphsPickedWithTheMouse)
{
    // Both graphs start from this same definition, so a later difference in graph 4 comes from the
    // edit.
    const QByteArray plan = savedPlan(QStringLiteral("MOD_ACAD"), QStringLiteral("bars"));
    open();
    // 3 and 4 are the numbers savedGraphs() looks up; changing them here means changing them
    // there.
    for (const auto& [number, name] : {std::pair{3, "Horas"}, std::pair{4, "Cursos"}})
        testsupport::embeddedValue(
            QStringLiteral("INSERT INTO GN_DGRAF (FOR_DGRA, RMT_DGRA, NOM_DGRA, GRA_PLAN) VALUES ('KBiZelcu', ?, ?, ?)"),
            {number, QString::fromLatin1(name), plan});
    query(QStringLiteral(" AND RMT_ZELC <= 10"));

    bool edited = false;
    QString refused;
    whenShown(QStringLiteral("FrmEditarGrafica"), [&](QWidget* w) {
        edited = true;
        // Mouse and key events are simulated on real widgets, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Editar Gráficas Dinámicas"));
        auto* list = w->findChild<QListWidget*>(QStringLiteral("LstGraficas"));
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("EdtNombre"));
        auto* kind = w->findChild<QComboBox*>(QStringLiteral("CmbTipo"));
        auto* update = w->findChild<QPushButton*>(QStringLiteral("BtnActualizar"));
        EXPECT_EQ(itemTexts(list), (QStringList{QStringLiteral("3 Horas"), QStringLiteral("4 Cursos")}));
        // Row 1 is the second entry, "4 Cursos". Selecting it must load its name and chart type
        // into the editors, which the next lines check.
        clickItem(list, 1);
        EXPECT_EQ(name->text(), QStringLiteral("Cursos"));
        EXPECT_EQ(kind->currentText(), QStringLiteral("Barras"));
        ASSERT_TRUE(update->isEnabled());

        QTest::mouseClick(name, Qt::LeftButton);
        // Selects and deletes the old name, then types three blanks: the name is not empty as text
        // but must still count as invalid.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QStringLiteral("   "));
        // Prepared before the click, since the box opens and is answered while mouseClick() runs.
        answerNextBox(&refused, QMessageBox::Ok);
        QTest::mouseClick(update, Qt::LeftButton);
        EXPECT_EQ(refused, QStringLiteral("Nuevo Nombre de la Gráfica Inválido."));
        // The refusal must leave the table alone, not just show its message.
        EXPECT_EQ(savedGraphs(), (QStringList{QStringLiteral("3 Horas"), QStringLiteral("4 Cursos")}));

        // With all the text selected, the first key typed replaces the blanks.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QStringLiteral("Cursos por tipo"));
        // End jumps to the last entry of the combo box, which the next line confirms to be the
        // pie.
        QTest::keyClick(kind, Qt::Key_End);
        EXPECT_EQ(kind->currentText(), QStringLiteral("Torta"));
        QTest::mouseClick(update, Qt::LeftButton);
        // The open window refreshes its list at once; the table is checked after the window has
        // closed.
        EXPECT_EQ(itemTexts(list), (QStringList{QStringLiteral("3 Horas"), QStringLiteral("4 Cursos por tipo")}));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnSalir")), Qt::LeftButton);
    });
    item(QStringLiteral("EditarGraficaDinamica1"))->trigger();
    ASSERT_TRUE(edited);
    EXPECT_EQ(savedGraphs(), (QStringList{QStringLiteral("3 Horas"), QStringLiteral("4 Cursos por tipo")}));
    const QJsonObject json = QJsonDocument::fromJson(
        testsupport::embeddedValue(QStringLiteral("SELECT GRA_PLAN FROM GN_DGRAF WHERE FOR_DGRA = 'KBiZelcu' AND RMT_DGRA = 4")).toByteArray())
                                 .object();
    // Only the chart type was changed, so the category must survive the rewrite of the definition.
    EXPECT_EQ(json.value(QStringLiteral("chart")).toString(), QStringLiteral("pie"));
    EXPECT_EQ(json.value(QStringLiteral("category")).toString(), QStringLiteral("MOD_ACAD"));
    EXPECT_EQ(menu(QStringLiteral("Graficas1"))->actions().last()->text(), QStringLiteral("&4 Cursos por tipo"));

    bool deleted = false;
    QString asked;
    whenShown(QStringLiteral("FrmEliminarGrafica"), [&](QWidget* w) {
        deleted = true;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        auto* list = w->findChild<QListWidget*>(QStringLiteral("LstGraficas"));
        auto* remove = w->findChild<QPushButton*>(QStringLiteral("BtnEliminar"));
        EXPECT_EQ(itemTexts(list), (QStringList{QStringLiteral("3 Horas"), QStringLiteral("4 Cursos por tipo")}));
        // A plain click selects the first graph and a Ctrl+click adds the second, giving two
        // selected.
        clickItem(list, 0);
        clickItem(list, 1, Qt::ControlModifier);
        EXPECT_EQ(list->selectedItems().size(), 2);
        // Answering no must keep the window open and both rows in the table.
        answerNextBox(&asked, QMessageBox::No);
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(asked, QStringLiteral("¿Desea eliminar las gráficas seleccionadas?"));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(savedGraphs(), (QStringList{QStringLiteral("3 Horas"), QStringLiteral("4 Cursos por tipo")}));

        // Ctrl+click on a selected entry takes it out again, which leaves only "3 Horas" for the
        // deletion.
        clickItem(list, 1, Qt::ControlModifier);
        // Emptied so that the second check cannot pass on the text left from the first question.
        asked.clear();
        answerNextBox(&asked, QMessageBox::Yes);
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(asked, QStringLiteral("¿Desea eliminar las gráficas seleccionadas?"));
        // After a confirmed deletion the window closes by itself, before whenShown() rejects it.
        EXPECT_FALSE(w->isVisible());
    });
    item(QStringLiteral("Eliminar2"))->trigger();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(savedGraphs(), QStringList{QStringLiteral("4 Cursos por tipo")});
    // Graph 4 keeps its number after 3 is gone: the entries are not renumbered.
    EXPECT_EQ(menu(QStringLiteral("Graficas1"))->actions().last()->text(), QStringLiteral("&4 Cursos por tipo"));
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
}

// The suite's grid: colours by record number, the colour commands and their persistence,
// the column menu, links on titles and the key rules.
#include "CompanionScope.h"
#include "GridFixture.h"

#include "components/GridColors.h"
#include "components/GridLinkCodec.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/LibraryLoader.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/core/TIniFile.h"
#include "platform/ui/UiErrors.h"
#include "support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>


namespace {

// Row A, row B and focus colour, in that order. The values hold blue, green and red from the high
// byte to the low one, so 0x0000FF is red.
struct Colors {
    TColor a, b, f;
};

// Compares all three colours even if the first one differs. A failure is reported at these lines
// and not at the caller, so a caller that runs through a table should set a SCOPED_TRACE.
void expectColors(const TTarvelDBgrid& g, const Colors& c)
{
    EXPECT_EQ(g.colorFilaA(), c.a);
    EXPECT_EQ(g.colorFilaB(), c.b);
    EXPECT_EQ(g.colorFoco(), c.f);
}

// The colours of a newly built grid, which are also the ones the default command brings back.
constexpr Colors kConstruction{GridColors::clWhite, GridColors::clInfoBk, GridColors::clHighlight};

} // namespace

TEST_F(GridTest, StartsWithConstructionColoursAndEditingOptions)
{
    expectColors(*grid, kConstruction);
    EXPECT_FALSE(grid->options().testFlag(TDBGrid::Option::RowSelect));
    EXPECT_TRUE(grid->options().testFlag(TDBGrid::Option::Editing));
    EXPECT_TRUE(grid->options().testFlag(TDBGrid::Option::AlwaysShowEditor));
    EXPECT_FALSE(grid->vincular());
    // A new grid has nothing to save; askSaveColors relies on this flag to keep quiet.
    EXPECT_FALSE(grid->colorsChanged());
}

TEST_F(GridTest, RowsAlternateByRecordNumberAndTheFocusedRowTakesTheFocusColour)
{
    // The byte order shows here: 0x0000FF must be painted as QColor(255, 0, 0) and 0xFF0000 as
    // QColor(0, 0, 255).
    grid->setColorFilaA(0x0000FF);
    grid->setColorFilaB(0x00FF00);
    grid->setColorFoco(0xFF0000);
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    // Odd records take colour A and even ones colour B. Focus wins over both, so records 1 and 2
    // give the same blue when they are current.
    struct Case {
        int recNo;
        bool current;
        QColor background;
    } cases[] = {
        {1, false, red}, {2, false, green}, {3, false, red}, {4, false, green}, {1, true, blue}, {2, true, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "record " << c.recNo << (c.current ? " focused" : ""));
        // The cell is described by hand, so the colour rule can be asked without painting. Record
        // numbers start at 1 and rows at 0.
        TDBGrid::CellInfo info;
        info.recNo = c.recNo;
        info.row = c.recNo - 1;
        info.currentRow = c.current;
        info.column = grid->columns()->items(1);
        const TDBGrid::CellColors colors = grid->drawColumnCell(info);
        EXPECT_EQ(colors.background, c.background);
        if (c.current) {
            EXPECT_EQ(colors.foreground, grid->palette().color(QPalette::HighlightedText));
        } else {
            // An invalid colour means that the rule sets no text colour for an ordinary row.
            EXPECT_FALSE(colors.foreground.isValid());
        }
    }
}

TEST_F(GridTest, ColumnsInAKeptColourKeepItInEveryRow)
{
    grid->setColorFilaA(0x0000FF);
    grid->setColorFoco(0xFF0000);
    TColumn* column = grid->columns()->items(2);
    // The first four colours hold against the row's colour. 0xEAE9E9 is one step of red away from
    // the kept grey and already gives way, so the match is exact. A column without a valid colour
    // follows its row.
    struct Case {
        QColor own;
        bool kept;
    } cases[] = {
        {QColor(0xE9, 0xE9, 0xE9), true},
        {QColor(0x80, 0x80, 0x80), true},
        {GridColors::toQColor(GridColors::clInactiveCaption), true},
        {GridColors::toQColor(GridColors::clScrollBar), true},
        {QColor(0xEA, 0xE9, 0xE9), false},
        {QColor(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own.name().toStdString());
        column->setColor(c.own);
        for (bool current : {false, true}) {
            TDBGrid::CellInfo info;
            // Record 1 is odd, so the unfocused row colour is A, the red set above; B plays no
            // part in this test.
            info.recNo = 1;
            info.currentRow = current;
            info.column = column;
            const TDBGrid::CellColors colors = grid->drawColumnCell(info);
            const QColor rowColour = current ? QColor(0, 0, 255) : QColor(255, 0, 0);
            EXPECT_EQ(colors.background, c.kept ? c.own : rowColour);
            // The focus background is not painted in a kept cell, so the text must use the normal
            // colour of the palette instead of the highlighted one.
            if (current && c.kept) {
                EXPECT_EQ(colors.foreground, grid->palette().color(QPalette::Text));
            }
        }
    }
}

TEST_F(GridTest, PaintedRowsShowTheirColours)
{
    grid->setColorFilaA(0x0000FF);
    grid->setColorFilaB(0x00FF00);
    grid->setColorFoco(0xFF0000);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    const QImage shot = grid->viewport()->grab().toImage();
    const int col = 1;
    // Samples a point close to the upper right corner, 3 pixels in from the right and 2 down,
    // instead of the middle, where text could cover the background.
    auto pixelOf = [&](int row) {
        const QRect r = grid->visualRect(grid->tableModel()->index(row, col));
        return QColor(shot.pixel(r.right() - 3, r.top() + 2));
    };
    EXPECT_EQ(pixelOf(0), QColor(0, 0, 255)); // the focused row
    EXPECT_EQ(pixelOf(1), QColor(0, 255, 0)); // record 2
    EXPECT_EQ(pixelOf(2), QColor(255, 0, 0)); // record 3
}

TEST_F(GridTest, EstablecerColoresSetsOneColourOrResets)
{
    // Three different values, so a colour written to the wrong place shows up.
    const Colors start{0x111111, 0x222222, 0x333333};
    // With item G the flag picks between two commands: true gives both kinds of row clInfoBk and
    // leaves the focus colour at 0x333333, false restores all three construction colours. The
    // other rows set one colour, in either case of the letter, and an unknown letter changes
    // nothing.
    struct Case {
        const char* name;
        bool byDefault;
        const char* item;
        Colors expected;
    } cases[] = {
        {"row A", false, "A", {0xABCDEF, 0x222222, 0x333333}},
        {"row B", false, "B", {0x111111, 0xABCDEF, 0x333333}},
        {"focus", false, "F", {0x111111, 0x222222, 0xABCDEF}},
        {"lower-case item", false, "b", {0x111111, 0xABCDEF, 0x333333}},
        {"disable: rows alike, focus kept", true, "G", {GridColors::clInfoBk, GridColors::clInfoBk, 0x333333}},
        {"defaults", false, "G", kConstruction},
        {"unknown item", false, "X", start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same three colours, because the call before it may have changed
        // any of them.
        grid->setColorFilaA(start.a);
        grid->setColorFilaB(start.b);
        grid->setColorFoco(start.f);
        // The colour is passed in every row, but the G rows and the unknown item must ignore it.
        grid->EstablecerColores(c.byDefault, QString::fromLatin1(c.item), 0xABCDEF);
        expectColors(*grid, c.expected);
    }
}

TEST_F(GridTest, DisableThenDefaultRestoresAllThreeColours)
{
    // Starts from colours other than the construction ones, so the last check proves that the
    // default command returns to construction and not to this design.
    grid->applyMasterDesign();
    expectColors(*grid, {0xFBFBFB, GridColors::clInfoBk, 0xFF8000});
    grid->menuItem(QStringLiteral("DesactivarColores1"))->trigger();
    expectColors(*grid, {GridColors::clInfoBk, GridColors::clInfoBk, 0xFF8000});
    // The command itself marks the colours as changed, so that closing can offer to save them.
    EXPECT_TRUE(grid->colorsChanged());
    grid->menuItem(QStringLiteral("ColoresDefault1"))->trigger();
    expectColors(*grid, kConstruction);
}

TEST_F(GridTest, ColourItemsAskTheColourDialog)
{
    // Menu order counts: the column menu is built behind these five items.
    const QStringList captions = [&] {
        QStringList out;
        for (QAction* a : grid->popupMenu()->actions())
            out << a->text();
        return out;
    }();
    EXPECT_EQ(captions, (QStringList{"Color Foco", "Desactivar Colores", "Colores Default", "Color Fila A", "Color Fila B"}));

    // Pairs each menu item with the getter of the colour it sets, so one loop body can serve all
    // three.
    struct Case {
        const char* item;
        TColor (TTarvelDBgrid::*read)() const;
    };
    const Case cases[] = {
        {"ColorFoco1", &TTarvelDBgrid::colorFoco},
        {"ColorFilaA1", &TTarvelDBgrid::colorFilaA},
        {"ColorFilaB1", &TTarvelDBgrid::colorFilaB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // All three colours get the same value, so the dialog's starting colour can be checked
        // without regard to the item.
        grid->setColorFilaA(0x102030);
        grid->setColorFilaB(0x102030);
        grid->setColorFoco(0x102030);
        grid->setColorsChanged(false);
        // A new recorder for each item keeps the count of calls, and the index of the first, tied
        // to that item.
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);

        // An empty answer plays the cancelled dialog: the colour must stay and nothing may be
        // marked as changed.
        dialogs.expectColor(std::nullopt);
        grid->menuItem(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ((grid.get()->*c.read)(), 0x102030u) << "cancelled";
        EXPECT_FALSE(grid->colorsChanged());

        dialogs.expectColor(0x00A0B0C0);
        grid->menuItem(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ((grid.get()->*c.read)(), 0x00A0B0C0u);
        EXPECT_TRUE(grid->colorsChanged());
        ASSERT_EQ(dialogs.calls().size(), 2);
        EXPECT_EQ(dialogs.calls().at(0).color, 0x102030u) << "the dialog starts at the current colour";
        EXPECT_EQ(dialogs.problems(), QString());
    }
}

TEST_F(GridTest, ColoursAreSavedOnlyAfterConfirmation)
{
    TempDir home;
    home.useAsTarvelHome();
    // The colours are expected in this file below the temporary home, and its folder is made
    // beforehand.
    const QString file = home.file(QStringLiteral("Version/textos.ini"));
    QDir().mkpath(home.file(QStringLiteral("Version")));

    {
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        EXPECT_FALSE(grid->askSaveColors()) << "nothing changed: no question";
        EXPECT_TRUE(dialogs.calls().isEmpty());
    }

    grid->setColorFilaA(0xFBFBFB);
    grid->setColorFoco(0xFF8000);
    // askSaveColors asks only while this flag is set.
    grid->setColorsChanged(true);
    {
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        // Answering No must write no file. It also leaves the flag set: the next block asks again
        // without setting it.
        dialogs.expect(MsgButton::No);
        EXPECT_FALSE(grid->askSaveColors());
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls().at(0).text, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
        EXPECT_EQ(dialogs.calls().at(0).buttons, MsgButtons::YesNo);
        EXPECT_FALSE(QFile::exists(file));
    }
    {
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        dialogs.expect(MsgButton::Yes);
        EXPECT_TRUE(grid->askSaveColors());
        EXPECT_EQ(dialogs.problems(), QString());
    }
    // Once saved, the colours count as unchanged.
    EXPECT_FALSE(grid->colorsChanged());
    const TIniFile ini(file);
    // A colour without a name is written as a dollar sign and eight hex digits, and one with a
    // name by that name. Row B was never changed, so it still has the clInfoBk of construction.
    EXPECT_EQ(ini.readString("GRILLA", "ColorFilaA"), QStringLiteral("$00FBFBFB"));
    EXPECT_EQ(ini.readString("GRILLA", "ColorFilaB"), QStringLiteral("clInfoBk"));
    EXPECT_EQ(ini.readString("GRILLA", "ColorFoco"), QStringLiteral("$00FF8000"));

    // A second grid has to read both written forms back to the same values.
    TTarvelDBgrid other;
    other.loadColors();
    expectColors(other, {0xFBFBFB, GridColors::clInfoBk, 0xFF8000});
}

TEST_F(GridTest, ColumnMenuListsTitlesSortedAndJumpsToTheColumn)
{
    // The titles mix upper and lower case to show the sorting, and one holds an ampersand, which
    // has a meaning of its own in menu texts.
    const char* titles[] = {"Nombre", "codigo", "Horas", "A&B"};
    for (int i = 0; i < 4; ++i)
        grid->columns()->items(i)->setTitleCaption(QString::fromLatin1(titles[i]));
    grid->buildColumnMenu();
    grid->buildColumnMenu(); // rebuilt, not appended

    const QList<QAction*> actions = grid->popupMenu()->actions();
    // Five colour items, one separator and four titles make 10. A second build that appended its
    // entries would give 15.
    ASSERT_EQ(actions.size(), 10);
    EXPECT_TRUE(actions[5]->isSeparator());
    QStringList items;
    for (int i = 6; i < actions.size(); ++i)
        items << actions[i]->text();
    // Sorting ignores case, or "codigo" would come after "Nombre". The ampersand is doubled
    // because Qt takes a single one in a menu text as the mark of a shortcut letter.
    EXPECT_EQ(items, (QStringList{"A&&B", "codigo", "Horas", "Nombre"}));

    // Positions in the sorted menu lead back to the original columns: item 8 is "Horas", the title
    // of column 2. Consecutive cases aim at different columns, so each trigger has to move the
    // selection.
    struct Case {
        int action;
        int column;
    } cases[] = {{8, 2}, {6, 3}, {9, 0}, {7, 1}};
    for (const Case& c : cases) {
        actions[c.action]->trigger();
        EXPECT_EQ(grid->selectedIndex(), c.column) << actions[c.action]->text().toStdString();
    }
}

TEST_F(GridTest, SetupColumnaGrillaMatchesTrimmedTitlesWithoutTheFirstAmpersand)
{
    // The blanks belong to the title: titles are trimmed before the comparison, the caption asked
    // for is not.
    grid->columns()->items(0)->setTitleCaption(QStringLiteral("  Empresa "));
    grid->columns()->items(1)->setTitleCaption(QStringLiteral("Curso"));
    grid->columns()->items(2)->setTitleCaption(QStringLiteral("Curso"));
    // "&Empresa" loses its ampersand and matches column 0. "Cur&so" fits two columns and takes the
    // first, 1. "Empresa " keeps its blank and finds nothing, as does "Nada", so both leave the
    // selection at 1. The last two results depend on the order of the rows.
    struct Case {
        const char* caption;
        int column;
    } cases[] = {{"&Empresa", 0}, {"Cur&so", 1}, {"Empresa ", 1}, {"Nada", 1}};
    grid->setSelectedIndex(3);
    for (const Case& c : cases) {
        grid->SetupColumnaGrilla(QString::fromLatin1(c.caption));
        EXPECT_EQ(grid->selectedIndex(), c.column) << c.caption;
    }
}

// Links on titles.
class GridLinkTest : public GridTest {
public:
    // The base SetUp has to run first because it provides the grid. The window is shown so that
    // the header has real sizes for the mouse positions.
    void SetUp() override
    {
        GridTest::SetUp();
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    // Takes a grid column and first turns it into the model's section number, since the header
    // counts in those. The result is in viewport coordinates: the section's left edge plus half
    // its width.
    QPoint titleCenter(int column) const
    {
        QHeaderView* h = grid->horizontalHeader();
        const int section = grid->tableModel()->modelColumn(column);
        return QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    }
    RecordingShell shell;
    Shell::Scope shellScope{shell};
};

TEST_F(GridLinkTest, CrearVinculosNeedsListsOfTheSameLength)
{
    // Two fields against one target: the whole call is turned down, and the first pair is not
    // linked either.
    grid->CrearVinculos({"NOM_CURS", "NUM_HORA"}, {QStringLiteral("prog")});
    EXPECT_FALSE(grid->vincular());
    EXPECT_TRUE(grid->campos().isEmpty());
    // The second field is in lower case and must still be found as NUM_HORA.
    grid->CrearVinculos({"NOM_CURS", "num_hora"}, {QStringLiteral("prog1"), QStringLiteral("http://x/?K=")});
    EXPECT_TRUE(grid->vincular());
    EXPECT_EQ(grid->linkTarget(columnOf("NOM_CURS")), QStringLiteral("prog1"));
    EXPECT_EQ(grid->linkTarget(columnOf("NUM_HORA")), QStringLiteral("http://x/?K="));
    EXPECT_EQ(grid->linkTarget(columnOf("OBS_CURS")), QString());
}

TEST_F(GridLinkTest, TitlesOfLinkedColumnsTurnBlueAndUnderlinedOnMouseMove)
{
    grid->CrearVinculos({"NUM_HORA"}, {QStringLiteral("prog")});
    EXPECT_FALSE(grid->titleLook(0).has_value()) << "the header's own look until the mouse comes";
    QTest::mouseMove(grid->horizontalHeader()->viewport(), titleCenter(0));
    // A move event is also sent directly, so the header's handler runs whatever the window system
    // makes of the cursor move above.
    QMouseEvent move(QEvent::MouseMove, titleCenter(0), grid->horizontalHeader()->viewport()->mapToGlobal(titleCenter(0)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->horizontalHeader()->viewport(), &move);
    // A single move over the title of column 0 gives all four titles their look: bold everywhere,
    // blue and underlined only where a link exists.
    for (int col = 0; col < 4; ++col) {
        SCOPED_TRACE(col);
        const auto look = grid->titleLook(grid->tableModel()->modelColumn(col));
        ASSERT_TRUE(look.has_value());
        EXPECT_TRUE(look->font.bold());
        const bool linked = col == columnOf("NUM_HORA");
        EXPECT_EQ(look->font.underline(), linked);
        EXPECT_EQ(look->color, linked ? QColor(0, 0, 255) : QColor(0, 0, 0));
    }
}

TEST_F(GridLinkTest, RightPressOnALinkedTitleStartsTheProgramWithTheCondition)
{
    grid->CrearVinculos({"NOM_CURS", "NUM_HORA"}, {QStringLiteral("kbiotro"), QStringLiteral("/opt/tarvel/kbihoras")});
    // Moves on to the second record, BIOLOGIA with 12 hours, whose values appear in the conditions
    // below.
    ds->next();
    // Of these four presses only the first and the last count. The second has Shift held down and
    // the third falls on a title without a link.
    QTest::mousePress(grid->horizontalHeader()->viewport(), Qt::RightButton, {}, titleCenter(columnOf("NOM_CURS")));
    QTest::mousePress(grid->horizontalHeader()->viewport(), Qt::RightButton, Qt::ShiftModifier,
                      titleCenter(columnOf("NUM_HORA")));
    QTest::mousePress(grid->horizontalHeader()->viewport(), Qt::RightButton, {}, titleCenter(columnOf("OBS_CURS")));
    QTest::mousePress(grid->horizontalHeader()->viewport(), Qt::RightButton, {}, titleCenter(columnOf("NUM_HORA")));
    ASSERT_EQ(shell.calls().size(), 2) << "shifted presses and unlinked titles do nothing";
    EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::RunProgram);
    EXPECT_EQ(shell.calls()[0].target, QStringLiteral("kbiotro"));
    // A text field compares in capitals, with its value in parentheses and no quotes; a number
    // field gives a plain equality, here NUM_HORA=12.
    EXPECT_EQ(shell.calls()[0].arguments, QStringList{"AND UPPER(NOM_CURS) = UPPER (BIOLOGIA)"});
    EXPECT_EQ(shell.calls()[1].target, QStringLiteral("/opt/tarvel/kbihoras"));
    EXPECT_EQ(shell.calls()[1].arguments, QStringList{"AND NUM_HORA=12"});

    shell.clear();
    ds->next(); // CALCULO has no hours
    grid->followLink(columnOf("NUM_HORA"));
    ASSERT_EQ(shell.calls().size(), 1);
    // A null value yields an empty condition. The program still starts, with one empty argument
    // instead of none.
    EXPECT_EQ(shell.calls()[0].arguments, QStringList{QString()});
}

TEST_F(GridLinkTest, WebLinkNeedsTheParametersLibrary)
{
    TempDir empty;
    CompanionScope companions(empty.path());
    grid->CrearVinculos({"NOM_CURS"}, {QStringLiteral("http://srv/cursos.aspx?K=") + GridLinkCodec::encode("a&b&1")});
    // Caught by hand because the text of the message is checked as well as its type.
    try {
        grid->followLink(columnOf("NOM_CURS"));
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No ha sido posible encontrar la librería de parámetros Tarvel Brisol: "
                                              "HwParams.dll\rVerifique con el administrador del sistema por favor."));
    }
    EXPECT_TRUE(shell.calls().isEmpty());
}

#ifdef TARVEL_HWPARAMS_DIR
// Checks the address piece by piece: the start must stay as it was linked, and the rest is decoded
// and compared as plain text.
TEST_F(GridLinkTest, WebLinkOpensTheAddressWithTheRowCompanyAndCondition)
{
    CompanionScope companions(QStringLiteral(TARVEL_HWPARAMS_DIR));
    // The company is posted to the row first, so that the link picks up 3 from the record.
    ds->edit();
    ds->fieldByName("COD_EMPR")->setValue(3);
    ds->post();
    const QString base = QStringLiteral("HTTPS://srv/cursos.aspx?K=");
    // Only the encoded part counts; what follows the tilde is dropped. In the decoded result
    // "01x01" has become "3x3", made from the row's company, and the row's condition is added in
    // quotes as a fifth part. The scheme in capitals still counts as a web address.
    grid->CrearVinculos({"NOM_CURS"}, {base + GridLinkCodec::encode("KBIZELCU&ana&01x01&F") + "~resto"});
    EXPECT_TRUE(grid->followLink(columnOf("NOM_CURS")));
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::OpenUrl);
    const QString url = shell.calls()[0].target;
    ASSERT_TRUE(url.startsWith(base));
    EXPECT_EQ(GridLinkCodec::decode(url.mid(base.size())),
              QStringLiteral("KBIZELCU&ana&3x3&F&\"AND UPPER(NOM_CURS) = UPPER (ALGEBRA)\""));
}
#endif

TEST_F(GridTest, LinkCompanyFallsBackToTheApplicationCompany)
{
    EXPECT_EQ(grid->linkCompany(), QStringLiteral("7"));
    // This data set has no company field, so the number has to come from the session, 12 here.
    TClientDataSet other;
    other.fieldDefs() = FieldDefs{FieldDef{"NOM_CURS", FieldType::String, 20}};
    other.createDataSet();
    source->setDataSet(&other);
    sessionContext().gSmEmpresaActual = 12;
    EXPECT_EQ(grid->linkCompany(), QStringLiteral("12"));
    // The source must let go of the local data set before that one is destroyed at the end of the
    // test.
    source->setDataSet(ds.get());
}

// Keys.
TEST_F(GridTest, FieldsOfTagOneTakeCapitals)
{
    ds->fieldByName("NOM_CURS")->setTag(1);
    // Only fields with tag 1 are changed, and there only a plain letter: the digit and the ñ stay
    // as typed. OBS_CURS lacks the tag and keeps its small letter.
    struct Case {
        const char* field;
        char16_t typed;
        char16_t expected;
    } cases[] = {
        {"NOM_CURS", u'a', u'A'}, {"NOM_CURS", u'z', u'Z'}, {"NOM_CURS", u'Q', u'Q'},
        {"NOM_CURS", u'1', u'1'}, {"NOM_CURS", u'ñ', u'ñ'}, {"OBS_CURS", u'a', u'a'},
    };
    for (const Case& c : cases) {
        grid->setSelectedIndex(columnOf(c.field));
        QChar key(c.typed);
        // The handler changes the key through the reference, so the same variable holds the
        // result.
        grid->OnKeyPress(grid.get(), key);
        EXPECT_EQ(key, QChar(c.expected)) << c.field << " " << QString(QChar(c.typed)).toStdString();
    }
}

TEST_F(GridTest, DownOrTabAtTheEndStartsNoRowWithoutTheInsertPermission)
{
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    grid->setFocus();
    // column and lastRow say where the cursor stands before the key, starts whether a new row must
    // begin. Column 3 is the last of four, the place where Tab would otherwise run off the end of
    // the grid.
    struct Case {
        const char* name;
        bool permission;
        Qt::Key key;
        int column;
        bool lastRow;
        bool starts;
    } cases[] = {
        {"down, last row", false, Qt::Key_Down, 0, true, false},
        {"tab, last column, last row", false, Qt::Key_Tab, 3, true, false},
        {"down, last row, with permission", true, Qt::Key_Down, 0, true, true},
        {"down, first row", false, Qt::Key_Down, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with permission leaves a row being inserted. It is cancelled here so that the
        // next case starts from the three stored records.
        if (ds->state() != TDataSetState::Browse)
            ds->cancel();
        sessionContext().gPermisos.insert = c.permission;
        if (c.lastRow)
            ds->last();
        else
            ds->first();
        grid->setSelectedIndex(c.column);
        // Read after the cursor is placed, so it is the position just before the key.
        const int recNo = ds->recNo();
        QTest::keyClick(grid.get(), c.key);
        EXPECT_EQ(ds->state() == TDataSetState::Insert, c.starts);
        // A row that has only been started does not count as a record until it is posted, so 3
        // holds for every case.
        EXPECT_EQ(ds->recordCount(), 3);
        if (!c.starts) {
            // From the first row, Down still moves, from record 1 to 2; on the last row the
            // position must not change.
            EXPECT_EQ(ds->recNo(), c.lastRow ? recNo : recNo + 1);
        }
        if (c.lastRow && !c.starts) {
            EXPECT_EQ(grid->selectedIndex(), c.column) << "the key was swallowed";
        }
    }
}

TEST_F(GridTest, ScrollingKeepsTheCurrentCellBoxes)
{
    // Adds 40 records to the fixture's three, so that the last one lies outside the visible part
    // and going there has to scroll.
    for (int i = 0; i < 40; ++i)
        addRow({7, QStringLiteral("CURSO %1").arg(i), i, QVariant()});
    // Goes back to the top, so that the later jump to the last record crosses the whole list.
    ds->first();
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    ds->last();
    // Lets pending events run before the boxes are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->scrolled());
    // After the scroll the box of the current cell must differ from the one kept as previous, and
    // it must match where the view now draws the current index.
    EXPECT_NE(grid->rectFoco(), grid->rectAnte());
    EXPECT_EQ(grid->rectFoco(), grid->visualRect(grid->currentIndex()));
}

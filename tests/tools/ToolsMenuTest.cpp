// The course form's "E&xportar" and "Herramientas" menus: items, bitmaps and enabled states
// for users with and without the print letter, the saved-item captions and their numbers,
// and the sub-menus read on the first QBE click and again after a Word merge is saved or
// deleted (through the real windows, driven with the mouse).
#include "ToolsFixture.h"

#include "platform/db/TClientDataSet.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TSpeedButton.h"
#include "support/EmbeddedDatabase.h"
#include "tools/ToolsFeature.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QRect>

namespace {

// Writes separators as "-" so that one list comparison checks items, order and grouping. The "&"
// of the shortcuts stays in the text, so expected captions must include it.
QStringList captions(const QMenu* m)
{
    QStringList out;
    for (const QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}


// Clicks the QBE button and dismisses the window it opens. The driver stands in for the user and
// answers Rejected at once; without it the click would wait on a modal window. It is in force only
// until this function returns.
void clickQbe(RecordingCourseForm* form)
{
    ModalRunner::DriverScope driver([](QDialog*) { return int(QDialog::Rejected); });
    auto* qbe = form->findChild<TSpeedButton*>(QStringLiteral("DBQbe1"));
    ASSERT_NE(qbe, nullptr);
    QTest::mouseClick(qbe, Qt::LeftButton);
}

} // namespace

class ToolsMenu : public ToolsFixture {};

TEST_F(ToolsMenu, ItemsInOrderWithTheirBitmaps)
{
    open();
    // The object name of the whole tools menu is Correo1; the mail item inside it is Correo2.
    QMenu* tools = menu(QStringLiteral("Correo1"));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->menuAction()->isEnabled());
    EXPECT_EQ(captions(tools), (QStringList{QStringLiteral("&Correo"), QStringLiteral("-"), QStringLiteral("&Reportes"),
                                            QStringLiteral("&Graficas"), QStringLiteral("Combinación con &Word"),
                                            QStringLiteral("-"), QStringLiteral("&Sumatoria Columna"),
                                            QStringLiteral("Calculadora")}));
    for (const QAction* a : tools->actions())
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        }
    // No QBE click has happened yet, so each sub-menu holds just its three fixed entries, with no
    // separator or saved items after them.
    for (const char* sub : {"Reportes1", "Graficas1", "CombinacionconWord1"}) {
        SCOPED_TRACE(sub);
        EXPECT_EQ(captions(menu(QString::fromLatin1(sub))),
                  (QStringList{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")}));
    }
    // Checked with contains and not as a whole list, so other export entries may come and go
    // without breaking this test.
    const QStringList exports = captions(menu(QStringLiteral("Exportar1")));
    EXPECT_TRUE(exports.contains(QStringLiteral("&Exportar a Excel")));
    EXPECT_TRUE(exports.contains(QStringLiteral("Exportar a MS Acces&s")));
    EXPECT_FALSE(item(QStringLiteral("ExportaraExcel1"))->icon().isNull());
    // The calculator of "?" stays hidden: the tools menu has it.
    EXPECT_FALSE(item(QStringLiteral("zzz1"))->isVisible());
}

// One login and the state expected for it: print says whether the graph and Word buttons and the
// report item must be enabled.
struct PermissionCase {
    const char* user;
    const char* password;
    const char* companyType;
    bool print;
};

class ToolsMenuPermissions : public ToolsFixture, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(ToolsMenuPermissions, ItemsFollowTheirButtons)
{
    const PermissionCase c = GetParam();
    open(QString::fromLatin1(c.user), QString::fromLatin1(c.password), QString::fromLatin1(c.companyType));
    struct Mirror {
        const char* item;
        const char* button;
    };
    // Compares each item with the current state of its button and not with a fixed value, so the
    // same check serves every user and can be repeated after the state may have changed.
    const auto itemsFollow = [this] {
        for (const Mirror& m : {Mirror{"Graficas1", "SpdBttnGraph"}, Mirror{"CombinacionconWord1", "SpBAyuda"},
                                Mirror{"Reportes1", "SpdBttnReportes"}, Mirror{"Correo2", "SpdBttnCorreo"},
                                Mirror{"ExportaraExcel1", "SpExportaExcel"}, Mirror{"ExportaraMSAccess1", "spAccessExport"}}) {
            SCOPED_TRACE(m.item);
            TSpeedButton* b = form->speedButton(QString::fromLatin1(m.button));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(item(QString::fromLatin1(m.item))->isEnabled(), b->isEnabled());
        }
    };
    itemsFollow();
    // A modal window disables the form and enables it again: the items stay with their buttons.
    clickQbe(form);
    itemsFollow();
    // The graph and Word buttons need the print letter.
    EXPECT_EQ(form->speedButton(QStringLiteral("SpdBttnGraph"))->isEnabled(), c.print);
    EXPECT_EQ(form->speedButton(QStringLiteral("SpBAyuda"))->isEnabled(), c.print);
    EXPECT_EQ(item(QStringLiteral("GenerarReportes1"))->isEnabled(), c.print);
    EXPECT_TRUE(item(QStringLiteral("SumatoriaColumna1"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("Calculadora1"))->isEnabled());
    // Mail needs no permission letter: every user may mail what the form shows.
    EXPECT_TRUE(form->speedButton(QStringLiteral("SpdBttnCorreo"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("Correo2"))->isEnabled());

    // A button that changes takes its item along.
    TSpeedButton* graph = form->speedButton(QStringLiteral("SpdBttnGraph"));
    // Flipped and not set to a fixed value, so there is a real change for every user: TARVEL goes
    // from enabled to disabled, CONSULTA the other way. The item is checked with no event loop run
    // in between, so it must follow at once.
    graph->setEnabled(!graph->isEnabled());
    EXPECT_EQ(item(QStringLiteral("Graficas1"))->isEnabled(), graph->isEnabled());
}

// The last argument names each case after its user, as in ItemsFollowTheirButtons/CONSULTA. Test
// names must be unique, so a second case for the same user would need a different naming rule.
INSTANTIATE_TEST_SUITE_P(Users, ToolsMenuPermissions,
                         ::testing::Values(PermissionCase{"TARVEL", "tarvel", "1D", true},
                                           PermissionCase{"CONSULTA", "consulta", "1C", false},
                                           PermissionCase{"AUDITOR", "auditor", "1A", true}),
                         [](const ::testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.user); });

// Builds each caption and reads its number back. The names hold digits on purpose: "&7 2024
// cursos" must give 7, not 72024 or 2024, and the 2023 that ends another name must not be taken
// for its number. A fixed entry without a number gives -1.
TEST(ToolsCaptions, NumberAndNameAndTheNumberReadBack)
{
    struct Case {
        int number;
        const char* name;
        const char* caption;
    };
    for (const Case& c : {Case{12, "Informe", "&12 Informe"}, Case{7, "2024 cursos", "&7 2024 cursos"},
                          Case{1, "Cursos por año 2023", "&1 Cursos por año 2023"}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(ToolsFeature::savedCaption(c.number, QString::fromUtf8(c.name)), QString::fromUtf8(c.caption));
        EXPECT_EQ(ToolsFeature::numberFromCaption(QString::fromUtf8(c.caption)), c.number);
    }
    EXPECT_EQ(ToolsFeature::numberFromCaption(QStringLiteral("&Insertar")), -1);
}

// Follows the saved items through their whole life: rows put straight into the tables, read by the
// QBE click, then one merge added and one deleted through the windows, with the menu compared
// after each step.
TEST_F(ToolsMenu, SavedItemsComeWithTheFirstQbeClickAndFollowInsertAndDelete)
{
    open();
    // The program name is in lower case here, yet the report must be listed below, so the match
    // has to ignore case.
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_DREPO (FOR_DREP, RMT_DREP, NOM_DREP, ACT_ESTA) VALUES ('kbizelcu', 12, 'Informe', 'A')"));
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_DGRAF (FOR_DGRA, RMT_DGRA, NOM_DGRA) VALUES ('KBiZelcu', 3, 'Horas por modalidad')"));
    // Number 7 matters twice: the merge saved later gets 8, and this row is the one deleted at the
    // end.
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_CWORD (FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN, RUT_DATA, CAM_GENE) "
                                              "VALUES ('KBiZelcu', 7, '2024 cursos', '/tmp/x.docx', '/tmp/x.txt', 'NOM_CURS')"));
    // Another program's merge is not listed.
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_CWORD (FOR_CWOR, RMT_CWOR, NOM_CWOR) VALUES ('KBiOtro', 1, 'Ajeno')"));
    const QStringList fixed{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")};
    // The rows went in after the form was shown, so the menu does not have them yet.
    EXPECT_EQ(captions(menu(QStringLiteral("CombinacionconWord1"))), fixed);

    clickQbe(form);
    EXPECT_EQ(captions(menu(QStringLiteral("Reportes1"))), (fixed + QStringList{QStringLiteral("-"), QStringLiteral("&12 Informe")}));
    EXPECT_EQ(captions(menu(QStringLiteral("Graficas1"))),
              (fixed + QStringList{QStringLiteral("-"), QStringLiteral("&3 Horas por modalidad")}));
    EXPECT_EQ(captions(menu(QStringLiteral("CombinacionconWord1"))),
              (fixed + QStringList{QStringLiteral("-"), QStringLiteral("&7 2024 cursos")}));

    // A merge saved through the Word button: the menu gains it with the server's number.
    query(QStringLiteral(" AND RMT_ZELC <= 5"));
    // The answer is queued beforehand, as the question comes up while the clicks below are still
    // running.
    dialogs.expect(MsgButton::Yes);
    {
        // Plays the user inside the merge window: picks the fields, then generates, makes the
        // template and saves, in that order. The enclosing block ends the driver's scope, so the
        // delete window further down gets its own.
        ModalRunner::DriverScope driver([](QDialog* d) {
            // Two fields picked with the mouse (all of them would not fit the definition).
            auto* available = d->findChild<QListWidget*>(QStringLiteral("LstDisponibles"));
            for (int i = 0; i < available->count(); ++i) {
                // Fields are recognised by the name stored in the item's data, whatever text the
                // list shows.
                const QString name = available->item(i)->data(Qt::UserRole).toString();
                if (name == QLatin1String("NOM_CURS") || name == QLatin1String("NUM_HORA")) {
                    // The click goes to viewport coordinates, so an item scrolled out of view
                    // would be missed. Control adds the second field to the selection; a plain
                    // click would replace the first.
                    available->scrollToItem(available->item(i));
                    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                      available->visualItemRect(available->item(i)).center());
                }
            }
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnSeleccionar")), Qt::LeftButton);
            EXPECT_EQ(d->findChild<QListWidget*>(QStringLiteral("LstSeleccionados"))->count(), 2);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnGenerar")), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnPlantilla")), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnGuardar")), Qt::LeftButton);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(form->speedButton(QStringLiteral("SpBAyuda")), Qt::LeftButton);
    }
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    // The new item appears without another QBE click, so saving must refresh the menu by itself.
    EXPECT_EQ(captions(menu(QStringLiteral("CombinacionconWord1"))),
              (fixed + QStringList{QStringLiteral("-"), QStringLiteral("&7 2024 cursos"), QStringLiteral("&8 Combinación Word 2")}));

    // Deleting number 7 through the delete window takes it off the menu.
    dialogs.expect(MsgButton::Yes);
    {
        ModalRunner::DriverScope driver([](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("LstDocumentos"));
            // Numbers 7 and 8; the merge of KBiOtro must not be offered for deletion.
            EXPECT_EQ(list->count(), 2);
            // The first entry is number 7, as the menu left with only 8 confirms below.
            list->item(0)->setSelected(true);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
            // Passes on the result that the click on BtnAceptar left in the dialog, so the
            // deletion depends on the window having really been accepted.
            return d->result();
        });
        item(QStringLiteral("EliminarCombinacionWord1"))->trigger();
    }
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_EQ(captions(menu(QStringLiteral("CombinacionconWord1"))),
              (fixed + QStringList{QStringLiteral("-"), QStringLiteral("&8 Combinación Word 2")}));
    // Two merges of this program less one. Without the WHERE, the row of KBiOtro would make it 2.
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM GN_CWORD WHERE FOR_CWOR = 'KBiZelcu'")).toInt(), 1);
}

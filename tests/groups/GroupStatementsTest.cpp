// The statements of the group commands, as text: the DELETE and the UPDATE of a selection,
// the changes text and its items, the audit line's table, the typed values and the
// descriptor list of a dataset. GroupCommandsTest runs them through the server.
#include "groups/GroupStatements.h"
#include "groups/TFrmGnUpdate.h"

#include "platform/core/Exception.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDateTimeField.h"
#include "platform/db/TFloatField.h"
#include "platform/db/TIntegerField.h"
#include "platform/db/TMemoField.h"
#include "platform/db/TSmallintField.h"
#include "platform/db/TStringField.h"

#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct DeleteCase {
    const char* statement;
    const char* expected; // nullptr: refused with the single-table message
};

TEST(GroupStatements, DeleteOfTheSelection)
{
    const DeleteCase cases[] = {
        // The alias goes from the condition and the table name stays alone.
        {"SELECT * FROM BI_ZELCU B WHERE B.COD_EMPR = 1", " DELETE FROM \r\nBI_ZELCU WHERE COD_EMPR = 1"},
        // A sort order of the query by example is not part of a DELETE.
        {"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND NUM_HORA > 5 ORDER BY FEC_INIC DESC",
         " DELETE FROM \r\nBI_ZELCU WHERE COD_EMPR = 1 AND NUM_HORA > 5"},
        // Keywords in any case; the text keeps its own.
        {"select * from bi_zelcu z where z.cod_empr = 2 order by z.rmt_zelc", " DELETE FROM \r\nbi_zelcu where cod_empr = 2"},
        // With a sub-select the alias is kept (it may be the sub-select's).
        {"SELECT * FROM BI_ZELCU B WHERE B.COD_EMPR = 1 AND EXISTS (SELECT 1 FROM BI_EMPLE E WHERE E.COD_EMPL = B.COD_EMPL)",
         " DELETE FROM \r\nBI_ZELCU WHERE B.COD_EMPR = 1 AND EXISTS (SELECT 1 FROM BI_EMPLE E WHERE E.COD_EMPL = B.COD_EMPL)"},
        // Only the alias as a whole name before a dot goes: "AB." and "B_X" stay.
        {"SELECT * FROM BI_ZELCU B WHERE B.COD_EMPR = 1 AND B.NOM_CURS = 'AB.C'", " DELETE FROM \r\nBI_ZELCU WHERE COD_EMPR = 1 AND NOM_CURS = 'AB.C'"},
        {"SELECT * FROM BI_ZELCU A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL", nullptr},
        {"SELECT * FROM BI_ZELCU A JOIN BI_EMPLE B ON A.COD_EMPL = B.COD_EMPL WHERE A.COD_EMPR = 1", nullptr},
        {"SELECT * FROM BI_ZELCU A left join BI_EMPLE B ON A.COD_EMPL = B.COD_EMPL", nullptr},
    };
    for (const DeleteCase& c : cases) {
        const QString statement = QString::fromUtf8(c.statement);
        if (!c.expected) {
            try {
                groups::GenerarSqlBorrado(statement);
                ADD_FAILURE() << "accepted " << c.statement;
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("La consulta principal debe ser de una única tabla.")) << c.statement;
            }
            EXPECT_FALSE(groups::analyse(statement).singleTable) << c.statement;
            continue;
        }
        EXPECT_EQ(groups::GenerarSqlBorrado(statement).toStdString(), c.expected) << c.statement;
    }
}

TEST(GroupStatements, NoConditionIsRefused)
{
    for (const char* statement : {"SELECT * FROM BI_ZELCU", "SELECT * FROM BI_ZELCU ORDER BY RMT_ZELC", "SELECT * FROM BI_ZELCU B WHERE "}) {
        EXPECT_THROW(groups::requireWhere(groups::analyse(QString::fromUtf8(statement))), Exception) << statement;
    }
    EXPECT_NO_THROW(groups::requireWhere(groups::analyse(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1"))));
}

QList<TArregloCampos> descriptors()
{
    return {
        {QStringLiteral("NOM_CURS"), QStringLiteral("Curso"), QStringLiteral("S"), QString()},
        {QStringLiteral("NUM_HORA"), QStringLiteral("Horas"), QStringLiteral("N"), QString()},
        {QStringLiteral("FEC_TERM"), QStringLiteral("Terminación"), QStringLiteral("D"), QString()},
        {QStringLiteral("OBS_LARG"), QStringLiteral("Observación larga"), QString(), QString()},
    };
}

TEST(GroupStatements, UpdateCarriesTheTypedValuesAsParameters)
{
    FormatSettings fs;
    fs.dateFormat = QStringLiteral("dd/MM/yyyy");
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    const FormatSettings saved = FormatSettings::current();
    FormatSettings::setCurrent(fs);

    QList<TArregloCampos> c = descriptors();
    c[0].valor = QStringLiteral("  O'Brien; DROP TABLE BI_ZELCU -- /* x */ ");
    c[1].valor = QStringLiteral("12,5");
    c[2].valor = QStringLiteral("31/12/2024");
    c[3].valor = QStringLiteral("ignorado");
    const groups::GroupUpdate u =
        groups::buildGroupUpdate(c, QStringLiteral("SELECT * FROM BI_ZELCU B WHERE B.COD_EMPR = 1 ORDER BY B.FEC_INIC"), false);
    EXPECT_EQ(u.sql.toStdString(),
              "Update BI_ZELCU set  NOM_CURS = :P_NOM_CURS,  NUM_HORA = :P_NUM_HORA,  FEC_TERM = :P_FEC_TERM, ACT_USUA = :PST_COD_USUA, "
              "ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA WHERE COD_EMPR = 1");
    ASSERT_EQ(u.values.size(), 3);
    EXPECT_EQ(u.values[0].toString(), QStringLiteral("O'Brien; DROP TABLE BI_ZELCU -- /* x */"));
    EXPECT_DOUBLE_EQ(u.values[1].toDouble(), 12.5);
    EXPECT_EQ(u.values[2].toDateTime(), QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    EXPECT_EQ(u.table, QStringLiteral("BI_ZELCU"));

    // Upper case on request, for texts only.
    c = descriptors();
    c[0].valor = QStringLiteral("excel");
    EXPECT_EQ(groups::buildGroupUpdate(c, QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1"), true).values,
              QVariantList{QStringLiteral("EXCEL")});

    // Values only in rows of other types: no SET list, no statement.
    c = descriptors();
    c[3].valor = QStringLiteral("x");
    EXPECT_TRUE(groups::buildGroupUpdate(c, QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1"), false).sql.isEmpty());

    // A value that does not read as its type is refused with the field's name.
    struct Bad {
        int row;
        const char* value;
        const char* message;
    };
    const Bad bad[] = {
        {1, "12.5", "\"12.5\" no es un número válido para el campo Horas."},
        {1, "doce", "\"doce\" no es un número válido para el campo Horas."},
        {1, "1e400", "\"1e400\" no es un número válido para el campo Horas."},
        {2, "31/02/2024", "\"31/02/2024\" no es una fecha válida para el campo Terminación."},
        {2, "mañana", "\"mañana\" no es una fecha válida para el campo Terminación."},
    };
    for (const Bad& b : bad) {
        c = descriptors();
        c[b.row].valor = QString::fromUtf8(b.value);
        try {
            groups::buildGroupUpdate(c, QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1"), false);
            ADD_FAILURE() << "accepted " << b.value;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message().toStdString(), b.message);
        }
    }
    FormatSettings::setCurrent(saved);
}

TEST(GroupStatements, ChangesTextAndItsItems)
{
    QList<TArregloCampos> c = descriptors();
    c[0].valor = QStringLiteral(" Excel, Word ");
    c[1].valor = QStringLiteral("20");
    const QString changes = groups::changesText(c);
    EXPECT_EQ(changes, QStringLiteral("NOM_CURS=Excel, Word,NUM_HORA=20"));
    // A comma inside a value splits it into two items; the second names no field.
    const QList<groups::ChangeItem> items = groups::splitChanges(changes);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].field, QStringLiteral("NOM_CURS"));
    EXPECT_EQ(items[0].value, QStringLiteral("Excel"));
    EXPECT_EQ(items[1].field, QString());
    EXPECT_EQ(items[1].value, QStringLiteral(" Word"));
    EXPECT_EQ(items[2].field, QStringLiteral("NUM_HORA"));
    EXPECT_EQ(items[2].value, QStringLiteral("20"));
    EXPECT_EQ(groups::changesText(descriptors()), QString());
}

TEST(GroupStatements, AuditLineNamesTheTable)
{
    EXPECT_EQ(groups::auditTableName(QStringLiteral(" DELETE FROM \r\nbi_zelcu WHERE COD_EMPR = 1"), QStringLiteral("D")), QStringLiteral("BI_ZELCU"));
    EXPECT_EQ(groups::auditTableName(QStringLiteral("Update bi_zelcu set  NOM_CURS = :P_NOM_CURS WHERE COD_EMPR = 1"), QStringLiteral("E")),
              QStringLiteral("BI_ZELCU"));
}

TEST(GroupStatements, DescriptorListOfADataset)
{
    TClientDataSet ds;
    ds.addField<TSmallintField>(QStringLiteral("COD_EMPR"));
    ds.addField<TIntegerField>(QStringLiteral("RMT_ZELC"));
    auto* name = ds.addField<TStringField>(QStringLiteral("nom_curs"), FieldKind::Data, 255);
    name->setDisplayLabel(QStringLiteral("Curso"));
    ds.addField<TFloatField>(QStringLiteral("NUM_HORA"));
    ds.addField<TDateTimeField>(QStringLiteral("FEC_INIC"));
    ds.addField<TMemoField>(QStringLiteral("OBS_LARG"));
    ds.addField<TStringField>(QStringLiteral("act_usua"), FieldKind::Data, 8);
    ds.addField<TDateTimeField>(QStringLiteral("ACT_HORA"));
    ds.addField<TStringField>(QStringLiteral("ADJ_GUID"), FieldKind::Data, 36);
    ds.addField<TIntegerField>(QStringLiteral("CAS_CONT"));
    ds.addField<TStringField>(QStringLiteral("DtfNombre"), FieldKind::Calculated, 40);
    QList<TArregloCampos> list{{QStringLiteral("OLD"), QString(), QString(), QString()}};
    PLsGn_GenerarEstructura(&ds, list, true);
    QStringList shown;
    for (const TArregloCampos& c : list)
        shown << c.campo + u'|' + c.descripcion + u'|' + c.tipo;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("RMT_ZELC|RMT_ZELC|N"), QStringLiteral("NOM_CURS|Curso|S"), QStringLiteral("NUM_HORA|NUM_HORA|N"),
                                  QStringLiteral("FEC_INIC|FEC_INIC|D"), QStringLiteral("OBS_LARG|OBS_LARG|")}));
    PLsGn_LiberarEstructura(list);
    EXPECT_TRUE(list.isEmpty());
}

// The dialog with real keys and clicks: the search box keeps what is typed in it while it
// moves the grid to the first description that holds it; a value typed in a cell counts when
// "Si" is clicked; a value that is not a date keeps the dialog open with a message.
TEST(TFrmGnUpdateDialog, SearchTypeAndConfirmWithTheKeyboardAndTheMouse)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    QList<TArregloCampos> campos = descriptors();
    for (int i = 0; i < 12; ++i)
        campos.append({QStringLiteral("CAMPO_%1").arg(i), QStringLiteral("Relleno %1").arg(i), QStringLiteral("S"), QString()});
    campos.append({QStringLiteral("NOM_INST"), QStringLiteral("Nombre Institución"), QStringLiteral("S"), QString()});
    TFrmGnUpdate dlg;
    EXPECT_EQ(dlg.windowTitle(), TFrmGnUpdate::captionFor(QDate::currentDate().year()));
    EXPECT_EQ(TFrmGnUpdate::captionFor(2024), QStringLiteral("Tarvel 2024 - Actualización en Grupo."));
    QString changes;
    int attempts = 0;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        QApplication::setActiveWindow(d);
        QTableWidget* grid = dlg.StrngGrdUpdate();
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("DESCRIPCION"));
        EXPECT_EQ(grid->columnWidth(0), 226);
        EXPECT_FALSE(grid->item(0, 1)->flags().testFlag(Qt::ItemIsSelectable));
        dlg.EdtCampos()->setFocus();
        QTest::keyClicks(dlg.EdtCampos(), QStringLiteral("instit"));
        EXPECT_EQ(dlg.EdtCampos()->text(), QStringLiteral("instit"));
        EXPECT_EQ(QApplication::focusWidget(), dlg.EdtCampos());
        const int row = grid->currentRow();
        EXPECT_EQ(grid->item(row, 1)->text(), QStringLiteral("NOM_INST"));
        // A value typed into the cell, the editor still open when "Si" is clicked.
        EXPECT_EQ(grid->currentColumn(), 3);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        EXPECT_NE(editor, nullptr);
        if (editor)
            QTest::keyClicks(editor, QStringLiteral("SENA"));
        // First with a date that is not one: refused, the dialog stays.
        grid->item(2, 3)->setText(QStringLiteral("30/02/2024"));
        QTest::mouseClick(dlg.BtnSi(), Qt::LeftButton);
        ++attempts;
        EXPECT_TRUE(d->isVisible());
        grid->item(2, 3)->setText(QString());
        QTest::mouseClick(dlg.BtnSi(), Qt::LeftButton);
        return d->result();
    });
    dialogs.expect(MsgButton::Ok);
    ASSERT_TRUE(dlg.FboGn_EstructurarCambios(campos, changes, false));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(changes, QStringLiteral("NOM_INST=SENA"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("\"30/02/2024\" no es una fecha válida para el campo Terminación.")});

    // Nothing typed: the suite's message, and the dialog stays until "No".
    TFrmGnUpdate empty;
    dialogs.clear();
    dialogs.expect(MsgButton::Ok);
    ModalRunner::DriverScope second([&](QDialog* d) {
        QTest::mouseClick(empty.BtnSi(), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(empty.BtnNo(), Qt::LeftButton);
        return d->result();
    });
    QString none;
    QList<TArregloCampos> blank = descriptors();
    EXPECT_FALSE(empty.FboGn_EstructurarCambios(blank, none, false));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("No Existen Modificaciones Para Actualizar!!!")});
}

} // namespace

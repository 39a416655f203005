// The field-selection dialog driven with the mouse: fields move with their codes, the
// chosen order is the column order of the written workbook, "&Cerrar" writes nothing; and
// the progress windows' stop button.
#include "ExportsTestData.h"

#include "components/TKsListCodigo.h"
#include "dialogs/TFrmEspera.h"
#include "dialogs/TFrmInfoP50.h"
#include "exports/ExportFile.h"
#include "exports/ExportProgress.h"
#include "exports/TFrmExcelex.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/ModalRunner.h"
#include "support/XlsxSheet.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace exporttest;

namespace {

// Two records with five fields. Three of the fields get a display label; ACT_USUA and ADJ_FILE do
// not, so the tests can tell a label from a plain field name and see that the blob is left out.
std::unique_ptr<TClientDataSet> courses()
{
    auto ds = dataSet(QStringLiteral("QryBiZelcu"),
                      {{"COD_EMPR", FieldType::Smallint}, {"NOM_CURS", FieldType::String, 40}, {"NUM_HORA", FieldType::Integer},
                       {"ACT_USUA", FieldType::String, 8}, {"ADJ_FILE", FieldType::Blob}},
                      {{1, "Excel", 40, "TARVEL", QByteArray("x")}, {1, "Word", 20, "TARVEL", QVariant()}});
    ds->fieldByName(QStringLiteral("COD_EMPR"))->setDisplayLabel(QStringLiteral("Empresa"));
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setDisplayLabel(QStringLiteral("Nombre del Curso"));
    ds->fieldByName(QStringLiteral("NUM_HORA"))->setDisplayLabel(QStringLiteral("Intensidad"));
    return ds;
}

// visualItemRect() is in viewport coordinates, so the click goes to the viewport; sent to the list
// itself it could be off by the frame.
void clickItem(TKsListCodigo* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
}

void doubleClickItem(TKsListCodigo* list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // A double click as the window system delivers it: press, release, double-click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Finds a widget by object name and type, and gives null when there is none, so the names used
// here must match those the dialog sets.
template <typename T>
T* child(QDialog* d, const char* name)
{
    return d->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

TEST(TFrmExcelex, FieldsChosenWithTheMouseBecomeTheColumns)
{
    QTemporaryDir dir;
    auto ds = courses();
    TFrmExcelex dlg;
    const QString file = dir.filePath(QStringLiteral("elegidos.xlsx"));
    dlg.scExcelExport1().setFileName(file);
    // Keeps the export from opening the written workbook during the test.
    dlg.scExcelExport1().setShowExcelAfterExport(false);
    QStringList offered;
    QStringList chosen;
    // Plays the user while the dialog is open: it receives the dialog, clicks, and returns the
    // result the last button set. It has to be installed before the call that shows the dialog,
    // because that call returns only after the dialog closes.
    ModalRunner::DriverScope driver([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("TarveL HCM - Exportar Excel"));
        EXPECT_EQ(d->size(), QSize(432, 348));
        auto* datos = child<TKsListCodigo>(d, "LstCdgDatos");
        auto* seleccion = child<TKsListCodigo>(d, "LstCdgSeleccion");
        // Taken before any move, while the list still has everything on offer.
        offered = datos->items();
        // "Intensidad" by double-click, then "Empresa" with the arrow button.
        doubleClickItem(datos, 2);
        // Row 0 is still "Empresa", because the field just moved away stood below it.
        clickItem(datos, 0);
        QTest::mouseClick(child<QToolButton>(d, "SpdBttnAsociaUno"), Qt::LeftButton);
        EXPECT_EQ(datos->codigos(), (QStringList{"NOM_CURS", "ACT_USUA"}));
        // All over and back, and one back by double-click.
        QTest::mouseClick(child<QToolButton>(d, "SpdBttnAsociaTodo"), Qt::LeftButton);
        EXPECT_EQ(datos->count(), 0);
        // The selection is now NUM_HORA, COD_EMPR, NOM_CURS, ACT_USUA: the two chosen one by one,
        // then the rest in their own order. Row 3 is therefore ACT_USUA, and it goes back.
        doubleClickItem(seleccion, 3);
        EXPECT_EQ(datos->codigos(), QStringList{"ACT_USUA"});
        chosen = seleccion->codigos();
        QTest::mouseClick(child<QPushButton>(d, "BitBtnAceptar"), Qt::LeftButton);
        return d->result();
    });
    ASSERT_TRUE(dlg.PStGn_CamposExp(ds.get(), QStringLiteral("A")));
    // The list shows display labels, and the field name where no label was set.
    EXPECT_EQ(offered, (QStringList{"Empresa", "Nombre del Curso", "Intensidad", "ACT_USUA"})) << "no blob field";
    EXPECT_EQ(chosen, (QStringList{"NUM_HORA", "COD_EMPR", "NOM_CURS"}));
    const XlsxSheet sheet = XlsxSheet::read(file);
    ASSERT_EQ(sheet.error, QString());
    // Rows and columns count from 1 and row 1 holds the titles, so the second record, "Word", is
    // in row 3. Its name is in column 3 because NOM_CURS was chosen third.
    EXPECT_EQ(sheet.cell(1, 1).value.toString(), QStringLiteral("Intensidad"));
    EXPECT_EQ(sheet.cell(1, 2).value.toString(), QStringLiteral("Empresa"));
    EXPECT_EQ(sheet.cell(1, 3).value.toString(), QStringLiteral("Nombre del Curso"));
    EXPECT_EQ(sheet.cell(3, 3).value.toString(), QStringLiteral("Word"));
}

// Two ways to end without an export: closing the dialog gives false, while accepting an empty
// selection throws. Neither may leave a file behind.
TEST(TFrmExcelex, CloseOrNothingChosen)
{
    QTemporaryDir dir;
    auto ds = courses();
    {
        TFrmExcelex dlg;
        dlg.KAccessExport1().setFileName(dir.filePath(QStringLiteral("x.sqlite")));
        QStringList offered;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("TarveL HCM - Exportar MS Access"));
            offered = child<TKsListCodigo>(d, "LstCdgDatos")->codigos();
            // All fields are moved over first, so the false result comes from the closing button
            // and not from an empty selection.
            QTest::mouseClick(child<QToolButton>(d, "SpdBttnAsociaTodo"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "BitBtnCerrar"), Qt::LeftButton);
            return d->result();
        });
        EXPECT_FALSE(dlg.AccessExport(ds.get(), QStringLiteral("C")));
        // The same data set offered ACT_USUA when "A" was passed; with "C" that field is missing.
        EXPECT_EQ(offered, (QStringList{"COD_EMPR", "NOM_CURS", "NUM_HORA"})) << "a clerk sees no stamp";
    }
    {
        TFrmExcelex dlg;
        dlg.scExcelExport1().setFileName(dir.filePath(QStringLiteral("x.xlsx")));
        ModalRunner::DriverScope driver([&](QDialog* d) {
            // The space key presses the button from the keyboard. Nothing has been moved, so the
            // selection is empty.
            QTest::keyClick(child<QPushButton>(d, "BitBtnAceptar"), Qt::Key_Space);
            return d->result();
        });
        // A try block instead of EXPECT_THROW, because the message is checked as well.
        try {
            dlg.PStGn_CamposExp(ds.get(), QStringLiteral("A"));
            ADD_FAILURE() << "exported without fields";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Los campos a Exportar no han sido asignados."));
        }
    }
    // Hidden files are listed too, so a leftover temporary file would also be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The program's progress windows: the wait window's message, the progress window for many
// rows, and its "Detener Proceso" clicked while the rows are written stops the export.
TEST(ExportProgressWindows, StopClickedDuringTheWriteLeavesNoFile)
{
    QTemporaryDir dir;
    QList<QVariantList> rows;
    // Enough rows for the second window to appear and for the writing to be still under way when
    // the click comes.
    for (int i = 0; i < 60000; ++i)
        rows << QVariantList{double(i), QStringLiteral("Curso %1").arg(i)};
    auto ds = dataSet(QStringLiteral("QryBiZelcu"), {{"COD_EMPL", FieldType::Float}, {"NOM_CURS", FieldType::String, 40}}, rows);
    TscExcelExport xls;
    xls.setDataSet(ds.get());
    xls.setCampos({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_CURS")});
    xls.setFileName(dir.filePath(QStringLiteral("cursos.xlsx")));
    xls.setShowExcelAfterExport(false);
    ExportProgressWindows windows(nullptr);
    // The export gets only a pointer, so the windows object has to live until ExportDataSet() is
    // done.
    xls.setProgress(&windows);
    QString waitMessage;
    bool clicked = false;
    // Runs as soon as the windows are up and let events run.
    QTimer::singleShot(0, [&] {
        // A failed ASSERT leaves only this lambda, not the test; clicked then stays false and the
        // check after the export reports it.
        ASSERT_NE(windows.waitWindow(), nullptr);
        ASSERT_NE(windows.progressWindow(), nullptr) << "many rows: the progress window too";
        // Copied now, because the window no longer exists when the text is compared.
        waitMessage = windows.waitWindow()->message();
        QPushButton* stop = nullptr;
        // The button is found by its caption, so a changed caption leaves stop null and fails
        // below.
        for (QPushButton* b : windows.progressWindow()->findChildren<QPushButton*>())
            if (b->text() == u"Detener Proceso")
                stop = b;
        ASSERT_NE(stop, nullptr);
        QTest::mouseClick(stop, Qt::LeftButton);
        clicked = true;
    });
    // The stop comes out of the export as an exception, thrown while the rows are being written.
    EXPECT_THROW(xls.ExportDataSet(), EExportStopped);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(waitMessage, QStringLiteral("Exportando a Excel, espere por favor."));
    EXPECT_EQ(windows.waitWindow(), nullptr) << "the windows go with the export";
    EXPECT_EQ(windows.progressWindow(), nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The course form's attachment button, on the embedded server as the program runs it: the
// session the master form hands it, a file attached with mouse clicks, the glyph as the
// cursor moves, the attachment counts of the record (the grid's and the report's), and the
// navigator's delete refused while the record has files.
#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "components/TKNavegador.h"
#include "data/SDCOMConnection.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TSpeedButton.h"
#include "session/HostLoadArguments.h"
#include "session/TSessionContext.h"
#include "support/EmbeddedDatabase.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Collects the messages the form would show instead of displaying them. The first two arguments of
// mostrarError are dropped, so the checks below compare message text alone.
class RecordingForm : public TFrmBiZelcu {
public:
    using TFrmBiZelcu::TFrmBiZelcu;
    QStringList errors;

protected:
    void mostrarError(const QString&, const QString&, const QString& message) override { errors << message; }
};

// Looks the button up by object name among the dialog's descendants. ASSERT_NE returns from this
// helper alone, so a missing button is reported and skipped while the caller carries on with its
// next step.
void click(QWidget* dialog, const char* name)
{
    auto* b = dialog->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Narrows the query's single value to an int. A value that cannot be converted gives 0, the same
// as a count of no rows.
int embeddedCount(const QString& sql, const QVariantList& values)
{
    return testsupport::embeddedValue(sql, values).toInt();
}

} // namespace

TEST(CourseFormAttachments, AFileAttachedThroughTheFormIsShownCountedAndGuardsTheRecord)
{
    RecordingDialogService dialogs;
    // The scope is declared after the recorder it refers to, so it ends first when the test
    // returns.
    DialogService::Scope dialogScope(dialogs);
    HostLoadArguments a;
    a.protocol = QStringLiteral("LOCAL");
    a.user = QStringLiteral("TARVEL");
    a.password = QStringLiteral("tarvel");
    a.companyType = QStringLiteral("1D");
    a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
    TSessionContext& s = sessionContext();
    // sessionContext() hands out a reference to an object that outlives this test, so what it
    // holds is cleared before the test's own arguments are applied.
    s.clear();
    s.applyLoad(a);
    auto* dtm = new TDtmBiZelcu;
    auto* form = new RecordingForm(dtm);
    form->show();
    ASSERT_TRUE(form->accessGranted()) << form->errors.join('\n').toStdString();

    // Two records of company 1 of the test's own.
    const double employee = testsupport::embeddedValue(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_ZELCU WHERE COD_EMPR = 1")).toDouble();
    // The rows differ only in RMT_ZELC, which gives the cursor one record that will get a file and
    // one that stays without. The employee number is borrowed from an existing row of company 1.
    for (int number : {90011, 90012})
        testsupport::embeddedValue(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, NOM_CURS, FEC_INIC) "
                                                  "VALUES (1, ?, ?, '01', 'CURSO CON ADJUNTOS', '2021-03-09 00:00:00.000')"),
                                   {number, employee});
    // The attachment tables find the record by this text: company, record number and employee
    // joined by underscores. The cast to qint64 matters because arg() writes a large double with
    // an exponent: 71234567 would become 7.12346e+07 instead of 71234567.
    const QString key = QStringLiteral("1_90011_%1").arg(qint64(employee));
    TClientDataSet* ds = dtm->QryBiZelcu();
    ds->close();
    // The ORDER BY puts 90011 first, so the cursor stands on the record of the key above when the
    // dataset opens. The file is attached to that one.
    ds->setCommandText(form->gStSQLQryBiZelcu() + QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_ZELC IN (90011, 90012) ORDER BY RMT_ZELC"));
    ds->open();
    ASSERT_EQ(ds->recordCount(), 2);

    // The master form handed the button the session.
    TAdjButton* adj = form->AdjButton1();
    ASSERT_NE(adj, nullptr);
    EXPECT_EQ(adj->parentWidget()->objectName(), "PnlAdjuntos");
    EXPECT_EQ(adj->remoteServer(), form->DCOMCnction());
    EXPECT_EQ(adj->usuario(), "TARVEL");
    EXPECT_EQ(adj->programa(), "KBiZelcu");
    EXPECT_EQ(adj->empresa(), 1);
    EXPECT_EQ(adj->insertRight(), 1);
    EXPECT_EQ(adj->deleteRight(), 1);
    EXPECT_TRUE(adj->modAdjuntos());
    EXPECT_EQ(adj->dataset(), ds);
    // ADJ is the glyph of a record without files; it changes to ADJB once one is attached.
    EXPECT_EQ(adj->glyphName(), "ADJ");
    EXPECT_EQ(ds->fieldByName(QStringLiteral("DtfCant"))->asInteger(), 0);
    EXPECT_EQ(dtm->reportValue(QStringLiteral("gStCantAdjun")).toInt(), 0);

    QTemporaryDir files;
    const QString path = QDir(files.path()).filePath(QStringLiteral("Certificado de asistencia.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("certificado");
    }
    // A widget on a tab page that is not current does not count as visible, so the page is
    // selected before the button is checked and clicked.
    form->PgCtrlFrm()->setCurrentIndex(0);
    ASSERT_TRUE(adj->isVisible());
    ASSERT_TRUE(adj->isEnabled());
    // The path is queued before the click, because the test gets no turn to answer while the
    // dialog is open.
    dialogs.expectOpenFile(path);
    {
        // The click on adj does not return until the attachment dialog closes, so the clicks
        // inside it are handed over beforehand as a driver. The block ends the driver's scope
        // before the next dialog needs a different one.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            EXPECT_EQ(qobject_cast<TFrmAdjuntar*>(d)->storageCode(), "A");
            click(d, "BtnAdicionar");
            click(d, "BtnCerrar");
            return d->result();
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(adj->glyphName(), "ADJB");
    // RAD_CONT ties the file rows of GN_ADJUN to their header in GN_RADJU, and the header is found
    // by table name and record key.
    EXPECT_EQ(embeddedCount(QStringLiteral("SELECT COUNT(*) FROM GN_ADJUN A, GN_RADJU R WHERE R.COD_EMPR = 1 AND R.RAD_LLAV = ? "
                                           "AND R.RAD_TABL = 'BI_ZELCU' AND A.COD_EMPR = 1 AND A.RAD_CONT = R.RAD_CONT"),
                            {key}),
              1);
    // Both counts see the file the button attached.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("DtfCant"))->asInteger(), 1);
    EXPECT_EQ(dtm->reportValue(QStringLiteral("gStCantAdjun")).toInt(), 1);

    // The glyph follows the cursor.
    ds->next();
    EXPECT_EQ(adj->glyphName(), "ADJ");
    EXPECT_EQ(ds->fieldByName(QStringLiteral("DtfCant"))->asInteger(), 0);
    ds->first();
    EXPECT_EQ(adj->glyphName(), "ADJB");

    // The navigator's delete is refused before it asks anything.
    TSpeedButton* remove = form->KNvgdrFrm()->button(TNavigateBtn::nbDelete);
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(form->errors, QStringList{QStringLiteral("Registro no puede ser eliminado. Existen archivos adjuntos asociados.!!!")});
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // The row is counted in the database as well, since a refusal that only showed a message would
    // not prove that the record survived.
    EXPECT_EQ(embeddedCount(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = 90011"), {}), 1);
    // Emptied so that the check after the second delete sees that delete's errors alone.
    form->errors.clear();

    // The file deleted, the record can go.
    dialogs.expect(MsgButton::Yes);
    {
        // The list holds a single file, so BtnEliminar is clicked without picking a row first. The
        // Yes queued above answers its confirmation.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            click(d, "BtnEliminar");
            click(d, "BtnCerrar");
            return d->result();
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(adj->glyphName(), "ADJ");
    EXPECT_EQ(ds->fieldByName(QStringLiteral("DtfCant"))->asInteger(), 0);
    // This time the navigator gets as far as its question, "Eliminar Registro ?", which the queued
    // Ok accepts.
    dialogs.expect(MsgButton::Ok);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_EQ(dialogs.messages().last(), "Eliminar Registro ?");
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(embeddedCount(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = 90011"), {}), 0);

    // The form was built on dtm, so it is destroyed before the data module.
    delete form;
    delete dtm;
}

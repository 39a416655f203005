// The course records form as users of different rights and settings meet it: the profile
// rows refuse an auditor's keys and log an editing user's change, and the login's date
// format holds for the profile rows' query by example and the host's date.
#include "localserver/TInProcessServer.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "components/TKNavegador.h"
#include "components/TTarvelDBgrid.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TSpeedButton.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"
#include "support/EmbeddedDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class StartedForm : public TFrmBiZelcu {
public:
    using TFrmBiZelcu::TFrmBiZelcu;
    QStringList errors;

protected:
    void mostrarError(const QString& kind, const QString& className, const QString& message) override
    {
        errors << kind + QLatin1Char('|') + className + QLatin1Char('|') + message;
    }
};

// A profile row of company 1 that its course record can save again (its requirement and
// specification active, the employee under an active contract), as (number, employee,
// requirement, specification).
QVariantList savableProfileRow()
{
    const QString from = QStringLiteral(
        " FROM BI_DTPNF P, AC_ESPEC S, AC_REQUI R, NM_CONTR C WHERE P.COD_EMPR = 1 AND S.COD_EMPR = 1 "
        "AND S.COD_REQU = P.COD_REQU AND S.COD_ESPE = P.COD_ESPE AND S.TIP_APLI = 'AC' AND S.TIP_ESTA = 'A' "
        "AND R.COD_EMPR = 1 AND R.TIP_APLI = 'AC' AND R.TIP_REGI = P.TIP_REGI AND R.COD_REQU = P.COD_REQU "
        "AND R.TIP_ESTA = 'A' AND C.COD_EMPR = 1 AND C.COD_EMPL = P.COD_EMPL AND C.IND_ACTI = 'A' "
        "ORDER BY P.RMT_ZELC, P.COD_EMPL, P.COD_REQU, P.COD_ESPE LIMIT 1");
    QVariantList row;
    for (const char* column : {"P.RMT_ZELC", "P.COD_EMPL", "P.COD_REQU", "P.COD_ESPE"})
        row << testsupport::embeddedValue(QStringLiteral("SELECT ") + QLatin1String(column) + from);
    return row;
}

int profileRows(const QVariantList& key)
{
    return testsupport::embeddedValue(
               QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = ? AND COD_EMPL = ?"), key)
        .toInt();
}

class CourseFormSession : public ::testing::Test {
protected:
    // The embedded demo database exists before a test reads or prepares it: the server
    // builds it on its first login.
    static void SetUpTestSuite()
    {
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                       QStringLiteral("KBiZelcu"), QString(), QStringLiteral("LOCAL")},
                          QVariantList(), QString()};
        TInProcessServer::create()->call(QStringLiteral("ProgramLogin"), args);
    }

    void TearDown() override
    {
        form.reset();
        dtm.reset();
        FormatSettings::setCurrent(savedFormats);
    }

    // The form of a user loaded by the host, shown, with the records of company 1 on the
    // course record that has profile rows.
    void start(const QString& user, const QString& password, const QString& companyType,
               const QString& versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:30:00"))
    {
        HostLoadArguments a;
        a.protocol = QStringLiteral("LOCAL");
        a.user = user;
        a.password = password;
        a.companyType = companyType;
        a.versionAndDate = versionAndDate;
        TSessionContext& s = sessionContext();
        s.clear();
        s.applyLoad(a);
        dtm = std::make_unique<TDtmBiZelcu>();
        form = std::make_unique<StartedForm>(dtm.get());
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(form->accessGranted()) << form->errors.join('\n').toStdString();
        profile = savableProfileRow();
        ASSERT_TRUE(profile.value(0).isValid() && profile.value(3).isValid());
        key = profile.mid(0, 2);
        TClientDataSet* ds = dtm->QryBiZelcu();
        ds->close();
        ds->setCommandText(form->gStSQLQryBiZelcu() + QStringLiteral(" WHERE COD_EMPR = 1"));
        ds->open();
        ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC;COD_EMPL"), key));
        ASSERT_TRUE(dtm->QryBiDtpnf()->active());
        ASSERT_TRUE(dtm->QryBiDtpnf()->locate(QStringLiteral("COD_REQU;COD_ESPE"), profile.mid(2)));
    }

    // The profile tab brought forward with a click on its title.
    QWidget* showProfiles()
    {
        if (form->ScBFrm()->isHidden())
            QTest::mouseClick(form->findChild<TSpeedButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
        QTabWidget* tabs = form->PgCtrlFrm();
        QWidget* page = form->findChild<QWidget*>(QStringLiteral("TbShPerfiles"));
        const int index = tabs->indexOf(page);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        EXPECT_EQ(tabs->currentWidget(), page);
        return page;
    }

    TTarvelDBgrid* profileGrid() const { return form->findChild<TTarvelDBgrid*>(QStringLiteral("DBGPerfiles")); }
    TKNavegador* profileNavigator() const { return form->findChild<TKNavegador*>(QStringLiteral("KNvgdrPerfiles")); }

    // Double-clicks the profile grid's cell of a field on the current row.
    void doubleClickCell(const char* field)
    {
        TTarvelDBgrid* grid = profileGrid();
        int column = -1;
        for (int c = 0; c < grid->columns()->count(); ++c)
            if (grid->columns()->items(c)->fieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                column = c;
        ASSERT_GE(column, 0) << field;
        const QModelIndex cell = grid->model()->index(dtm->QryBiDtpnf()->currentRow(), column);
        grid->scrollTo(cell);
        const QPoint at = grid->visualRect(cell).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
    const FormatSettings savedFormats = FormatSettings::current();
    std::unique_ptr<TDtmBiZelcu> dtm;
    std::unique_ptr<StartedForm> form;
    QVariantList profile;
    QVariantList key;
};

// The auditor sees the profile rows and can change none of them: no button offers it, and
// the grid's keys (new row, delete row, typing into a cell) leave the rows as they are.
TEST_F(CourseFormSession, AuditorCannotChangeProfileRows)
{
    start(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), QStringLiteral("1A"));
    showProfiles();
    TKNavegador* nav = profileNavigator();
    ASSERT_NE(nav, nullptr);
    for (TNavigateBtn b : {TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
                           TNavigateBtn::nbCancel})
        EXPECT_FALSE(nav->button(b)->isVisible()) << int(b);
    TClientDataSet* profiles = dtm->QryBiDtpnf();
    const int before = profileRows(key);
    TTarvelDBgrid* grid = profileGrid();
    ASSERT_NE(grid, nullptr);

    doubleClickCell("PUN_OBTE");
    QWidget* typedInto = QApplication::focusWidget();
    ASSERT_NE(typedInto, nullptr);
    QTest::keyClicks(typedInto, QStringLiteral("77"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(profiles->state(), TDataSetState::Browse);

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(profiles->state(), TDataSetState::Browse) << "Insert started a new row";
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    profiles->last();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(profiles->state(), TDataSetState::Browse) << "Down on the last row started a new one";

    EXPECT_EQ(profileRows(key), before);
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = ? "
                                                        "AND COD_EMPL = ? AND PUN_OBTE = 77"),
                                         key)
                  .toInt(),
              0);
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
}

// A profile score changed in the grid and saved with the navigator's button leaves its
// audit row, with the user who changed it.
TEST_F(CourseFormSession, ProfileEditWritesItsAuditRow)
{
    const auto logged = [] {
        return testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TABL = 'BI_DTPNF' "
                                                         "AND LOG_TIPO = 'E' AND LOG_USUA = 'TARVEL'"))
            .toInt();
    };
    const int before = logged();
    start(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    showProfiles();
    TClientDataSet* profiles = dtm->QryBiDtpnf();
    const double score = profiles->fieldByName(QStringLiteral("PUN_OBTE"))->asFloat() + 1;

    doubleClickCell("PUN_OBTE");
    ASSERT_EQ(profiles->state(), TDataSetState::Edit);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QString::number(score));
    QTest::keyClick(editor, Qt::Key_Return);
    TSpeedButton* post = profileNavigator()->button(TNavigateBtn::nbPost);
    ASSERT_TRUE(post->isEnabled());
    QTest::mouseClick(post, Qt::LeftButton);

    EXPECT_EQ(profiles->state(), TDataSetState::Browse);
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_EQ(profiles->fieldByName(QStringLiteral("PUN_OBTE"))->asFloat(), score);
    EXPECT_EQ(logged(), before + 1);
}

// The login's date format (the server's setting, here another than the workstation's)
// holds for the profile rows' query by example as for the main one, and the host's build
// date-time is written in it, time included.
TEST_F(CourseFormSession, LoginDateFormatReachesEveryQbeButtonAndTheClientDate)
{
    testsupport::embeddedValue(QStringLiteral("UPDATE SV_CONFIG SET VAL_CONF = 'yyyy/MM/dd' WHERE COD_CONF = 'login.dateFormat'"));
    struct Restore {
        ~Restore()
        {
            testsupport::embeddedValue(
                QStringLiteral("UPDATE SV_CONFIG SET VAL_CONF = 'dd/MM/yyyy' WHERE COD_CONF = 'login.dateFormat'"));
        }
    } restore;
    start(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"), QStringLiteral("2.1.0;2024-01-15 10:30:00"));
    EXPECT_EQ(FormatSettings::current().dateFormat, QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(sessionContext().gStFechaCliente, QStringLiteral("2024/01/15 10:30:00"));

    showProfiles();
    auto* button = form->findChild<TKSDBQbe*>(QStringLiteral("KbeBiDtpnf"));
    ASSERT_NE(button, nullptr);
    QString formatInDialog;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            formatInDialog = FormatSettings::current().dateFormat;
            QTest::mouseClick(d->findChild<QAbstractButton*>(QStringLiteral("BtnCancelar")), Qt::LeftButton);
            return d->result();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(formatInDialog, QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(FormatSettings::current().dateFormat, QStringLiteral("yyyy/MM/dd"));
    // The course record's dates stay in the login's format after the dialog.
    const QDate start = dtm->QryBiZelcu()->fieldByName(QStringLiteral("FEC_INIC"))->asDateTime().date();
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("DBEfec_inic"))->text(), start.toString(QStringLiteral("yyyy/MM/dd")));
}

} // namespace

/*
 * Shows the course form for a logged-in user and gives the tests its menus, actions and dataset.
 * SetUp installs the recording services and a temporary home; open() then fills the session and
 * builds the data module and the form on it. The lookups and query() need open() first, since both
 * pointers are null until then. TearDown goes backwards, form before data module. answerNextBox
 * works apart from the fixture, through a timer set up before the call that blocks on a message
 * box.
 */
#include "ToolsFixture.h"

#include "module/TDtmBiZelcu.h"
#include "platform/db/TClientDataSet.h"
#include "session/HostLoadArguments.h"
#include "session/TSessionContext.h"
#include "support/EmbeddedDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void answerNextBox(QString* text, QMessageBox::StandardButton answer)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, text, answer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *text = box->text();
                // Stopped before the click, so that a box opened as a result is not answered by
                // this timer too.
                timer->stop();
                timer->deleteLater();
                if (QAbstractButton* b = box->button(answer))
                    QTest::mouseClick(b, Qt::LeftButton);
                else
                    box->accept();
                return;
            }
    });
    timer->start();
}

void ToolsFixture::SetUp()
{
    m_dialogScope = std::make_unique<DialogService::Scope>(dialogs);
    m_shellScope = std::make_unique<Shell::Scope>(shell);
    // The merge folder goes on the desktop: the test's own, never the user's.
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(m_home.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
}

void ToolsFixture::TearDown()
{
    delete form;
    form = nullptr;
    delete dtm;
    dtm = nullptr;
    // Restored before the temporary home is removed, which happens when the fixture object is
    // destroyed.
    qputenv("HOME", m_oldHome);
    qunsetenv("XDG_CONFIG_HOME");
    m_shellScope.reset();
    m_dialogScope.reset();
}

void ToolsFixture::open(const QString& user, const QString& password, const QString& companyType)
{
    HostLoadArguments a;
    a.protocol = QStringLiteral("LOCAL");
    a.user = user;
    a.password = password;
    a.companyType = companyType;
    a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
    TSessionContext& s = sessionContext();
    // The session context outlives a test, so values of the previous login are dropped first.
    s.clear();
    s.applyLoad(a);
    dtm = new TDtmBiZelcu;
    form = new RecordingCourseForm(dtm);
    form->show();
    ASSERT_TRUE(form->accessGranted()) << form->errors.join('\n').toStdString();
    // Saved tools of earlier tests go: each test lists what it saves itself.
    for (const char* table : {"GN_CWORD", "GN_DGRAF", "GN_DREPO"})
        testsupport::embeddedValue(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

TClientDataSet* ToolsFixture::query(const QString& where)
{
    TClientDataSet* ds = dtm->QryBiZelcu();
    ds->close();
    // The filter is appended to a WHERE that already has a condition, so it must start with "
    // AND": " AND RMT_ZELC <= 3" gives "WHERE COD_EMPR = 1 AND RMT_ZELC <= 3 ORDER BY RMT_ZELC".
    ds->setCommandText(form->gStSQLQryBiZelcu() + QStringLiteral(" WHERE COD_EMPR = 1") + where
                       + QStringLiteral(" ORDER BY RMT_ZELC"));
    ds->open();
    return ds;
}

QMenu* ToolsFixture::menu(const QString& name) const
{
    return form->findChild<QMenu*>(name);
}

QAction* ToolsFixture::item(const QString& name) const
{
    return form->findChild<QAction*>(name);
}

QString ToolsFixture::desktop() const
{
    return QDir(m_home.path()).filePath(QStringLiteral("Desktop"));
}

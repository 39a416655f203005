// The progress window of "Log Registro" delete while the form asks its per-row question:
// real message boxes of the dialog service, answered and stopped with mouse events that go
// through the window system (so a window a modal box blocks does not get them), on SQLite
// and PostgreSQL through the server.
#define QTEST_QPA_MOUSE_HANDLING
#include "GroupServerFixture.h"

#include "data/SClientDataSet.h"
#include "dialogs/TFrmInfoP50.h"
#include "groups/GroupCommandsFeature.h"
#include "platform/core/DialogService.h"
#include "platform/ui/QtDialogService.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr qint64 kEmployee = 9800001;

class GroupProgress : public GroupServerFixture {
protected:
    void SetUp() override
    {
        GroupServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        insertCourses(1, kEmployee, 1, 3);
    }
    int rows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPL = ?"), {double(kEmployee)}).toInt(); }
};

QPushButton* buttonOf(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// Answers each message box that comes up with a click on "Aceptar"; before that, `before`
// runs with the box and how many boxes came before it.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(std::function<void(QMessageBox*, int)> before) : m_before(std::move(before))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::tick);
        m_timer.start(20);
    }
    QStringList asked;

private:
    void tick()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_last || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        m_last = box;
        m_before(box, int(asked.size()));
        asked << box->text();
        QPushButton* ok = buttonOf(box, QStringLiteral("Aceptar"));
        if (!ok) {
            ADD_FAILURE() << "no Aceptar on " << box->text().toStdString();
            box->reject();
            return;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    std::function<void(QMessageBox*, int)> m_before;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

TEST_P(GroupProgress, StopClickedWhileARowIsAskedEndsTheRunBeforeTheNextRow)
{
    auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    form->groupCommands()->setShowProgress(true);
    form->qry->close();
    form->qry->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND COD_EMPL = %1 ORDER BY RMT_ZELC").arg(kEmployee));
    form->qry->open();
    form->refreshFeatures();

    QtDialogService boxes;
    DialogService::Scope scope(boxes);
    bool stopReached = false;
    BoxAnswerer answerer([&](QMessageBox* box, int before) {
        if (box->text() != QStringLiteral("Eliminar Registro ?") || before != 1)
            return;
        // The first row's question is up beside the progress window, not over its buttons:
        // the user stops the run there.
        TFrmInfoP50* info = form->groupCommands()->lastProgress();
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !info->frameGeometry().intersects(box->frameGeometry()); }, 2000))
            << "the question covers the progress window";
        QTest::mouseClick(info->findChild<QPushButton*>(QStringLiteral("BtnDetener")), Qt::LeftButton);
        stopReached = !info->continuar();
    });
    form->menuItem(QStringLiteral("LogRegistro1"))->trigger();

    EXPECT_TRUE(stopReached) << "the click on Detener Proceso did not reach the window";
    EXPECT_EQ(answerer.asked, (QStringList{QStringLiteral("Realmente Desea Borrar Toda La Selección ?"), QStringLiteral("Eliminar Registro ?")}));
    // The row whose question was answered goes; the run ends before the next one.
    EXPECT_EQ(rows(), 2);
    TFrmInfoP50* info = form->groupCommands()->lastProgress();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->itemActual(), 1);
    // Once the run is over the window can be left with "&Salir".
    QPushButton* salir = info->findChild<QPushButton*>(QStringLiteral("BtnSalir"));
    ASSERT_TRUE(salir->isEnabled());
    QPointer<TFrmInfoP50> alive(info);
    QTest::mouseClick(salir, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Engines, GroupProgress, ::testing::ValuesIn(groupEngines()), groupEngineName);

} // namespace

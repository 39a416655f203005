// The error window of libHwError.so as the user meets it: PGnMostrarError called through
// the library's C entry point shows it modally; the test finds it among the top-level
// widgets on the offscreen platform and answers it with real clicks.
#include "CompanionHandle.h"
#include "tarvel/HwError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

// Opens the library anew for each test and looks up its entry point while the fixture is
// constructed. SetUp and TearDown then set and remove the environment variable around the test
// body.
class ErrorWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Null when the library did not load or lacks the symbol; a fatal failure in SetUp keeps
        // the test body from calling it.
        ASSERT_NE(show, nullptr);
        qunsetenv("TARVEL_HWERROR_LOG");
        qputenv("TARVEL_HWERROR_WINDOW", "1");
    }
    void TearDown() override { qunsetenv("TARVEL_HWERROR_WINDOW"); }

    // Calls PGnMostrarError and, once its window is up, runs drive on it; the window is
    // closed afterwards if drive left it open, so a failed expectation never blocks.
    // False when no window came up.
    bool showAndDrive(void* window, const char16_t* title, const char16_t* kind, const HwErrorInfo* error,
                      const std::function<void(QMessageBox*)>& drive)
    {
        bool driven = false;
        // The call to show blocks while the window is modal, so the timer's ticks, delivered by
        // the window's event loop, are the way to reach it.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Hidden message boxes are passed over, since a top-level widget may exist without
                // being on screen.
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            }
            if (!box || driven)
                return;
            // Marked and stopped before drive runs, because drive may process events itself and
            // another tick would otherwise enter it again.
            driven = true;
            poll.stop();
            // Becomes null if the box is destroyed while drive runs, so the check afterwards never
            // touches a dead widget.
            QPointer<QMessageBox> guard(box);
            drive(box);
            if (guard && guard->isVisible())
                guard->done(QMessageBox::Ok);
        });
        poll.start();
        // Returns once the window is closed. The locals captured by reference outlive every tick
        // because of that.
        show(window, title, kind, 0, error);
        return driven;
    }

    static HwErrorInfo info(const char16_t* className, const char16_t* message)
    {
        // The texts are passed as pointers, so they must stay valid until the call returns; the
        // callers use literals. The two fixed ones come back in the report as Programa and
        // Usuario.
        return HwErrorInfo{sizeof(HwErrorInfo), className, message, u"KBiZelcu", u"ADMIN", nullptr};
    }

    static QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
    {
        // The match is exact, and null means no button carries that text.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // Must stay declared before show, whose initializer uses it. The library is closed with the
    // fixture, so the pointer is good only within one test.
    CompanionHandle m_library{TARVEL_HWERROR_LIBRARY};
    HwMostrarErrorFunction show = m_library.function<HwMostrarErrorFunction>("PGnMostrarError");
};

TEST_F(ErrorWindow, ShowsTheErrorWithItsDetails)
{
    QWidget form;
    const HwErrorInfo error = info(u"EDatabaseError", u"Violación de llave primaria");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const bool shown = showAndDrive(&form, u"Educación No Formal", u"D", &error, [&](QMessageBox* box) {
        EXPECT_EQ(box->parentWidget(), &form);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Educación No Formal"));
        EXPECT_EQ(box->text(), QStringLiteral("Violación de llave primaria"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("Error de base de datos"));
        const QString details = box->detailedText();
        // The label takes 14 characters and the date 10, so the first 24 leave out the time of
        // day, which cannot be predicted.
        EXPECT_EQ(details.section(u'\n', 0, 0).left(24), QStringLiteral("Fecha y hora: ") + today);
        // Everything from the second line on, including the final line break.
        EXPECT_EQ(details.section(u'\n', 1), QStringLiteral("Programa: KBiZelcu\n"
                                                            "Usuario: ADMIN\n"
                                                            "Formulario: Educación No Formal\n"
                                                            "Tipo: D (Error de base de datos)\n"
                                                            "Clase: EDatabaseError\n"
                                                            "Mensaje: Violación de llave primaria\n"));
    });
    EXPECT_TRUE(shown);
}

TEST_F(ErrorWindow, WithoutAMessageTheKindIsTheText)
{
    QString text;
    // Null is passed for both the parent window and the error, so the text has nothing but the
    // kind to come from.
    EXPECT_TRUE(showAndDrive(nullptr, u"Cursos", u"G", nullptr, [&](QMessageBox* box) { text = box->text(); }));
    EXPECT_EQ(text, QStringLiteral("Error sin información adicional"));
}

TEST_F(ErrorWindow, CopyButtonCopiesTheReportAndKeepsTheWindowOpen)
{
    const HwErrorInfo error = info(u"EConvertError", u"'abc' no es un entero");
    // Emptied first so that a match at the end can only come from the click.
    QGuiApplication::clipboard()->clear();
    bool stayedOpen = false, closedByOk = false;
    QString details;
    const bool shown = showAndDrive(nullptr, u"Cursos", u"C", &error, [&](QMessageBox* box) {
        details = box->detailedText();
        QAbstractButton* copy = buttonWithText(box, QStringLiteral("Copiar detalles"));
        ASSERT_NE(copy, nullptr);
        QTest::mouseClick(copy, Qt::LeftButton);
        // Lets any closing set off by the click take effect before visibility is read.
        QCoreApplication::processEvents();
        stayedOpen = box->isVisible();

        QPointer<QMessageBox> guard(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QCoreApplication::processEvents();
        // A destroyed box counts as closed just as a hidden one does.
        closedByOk = !guard || !guard->isVisible();
    });
    ASSERT_TRUE(shown);
    // Without this, an empty report and an untouched clipboard would compare equal.
    EXPECT_FALSE(details.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), details);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(closedByOk);
}

} // namespace

// The error window of libHwError.so, driven without a blocking exec().
#include "companions/HwError/ErrorWindow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

ErrorReport sampleReport()
{
    ErrorReport r;
    r.time = QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5));
    r.program = QStringLiteral("KBiZelcu");
    r.user = QStringLiteral("ADMIN");
    r.formTitle = QStringLiteral("Educación No Formal");
    r.kind = QStringLiteral("D");
    r.className = QStringLiteral("EDatabaseError");
    r.message = QStringLiteral("Violación de llave primaria");
    return r;
}

QAbstractButton* buttonWithText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

TEST(ErrorWindow, ShowsTheErrorWithItsDetails)
{
    QWidget form;
    const ErrorReport report = sampleReport();
    auto box = ErrorWindow::create(&form, report);

    EXPECT_EQ(box->parentWidget(), &form);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Educación No Formal"));
    EXPECT_EQ(box->text(), QStringLiteral("Violación de llave primaria"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Error de base de datos"));
    EXPECT_EQ(box->detailedText(), QStringLiteral("Fecha y hora: 2024-03-01 08:30:05\n"
                                                  "Programa: KBiZelcu\n"
                                                  "Usuario: ADMIN\n"
                                                  "Formulario: Educación No Formal\n"
                                                  "Tipo: D (Error de base de datos)\n"
                                                  "Clase: EDatabaseError\n"
                                                  "Mensaje: Violación de llave primaria\n"));
}

TEST(ErrorWindow, WithoutAMessageTheKindIsTheText)
{
    ErrorReport report = sampleReport();
    report.kind = QStringLiteral("G");
    report.message.clear();
    report.className.clear();
    auto box = ErrorWindow::create(nullptr, report);
    EXPECT_EQ(box->text(), QStringLiteral("Error sin información adicional"));
}

TEST(ErrorWindow, CopyButtonCopiesTheReportAndKeepsTheWindowOpen)
{
    const ErrorReport report = sampleReport();
    auto box = ErrorWindow::create(nullptr, report);
    box->show();
    QGuiApplication::clipboard()->clear();

    QAbstractButton* copy = buttonWithText(*box, QStringLiteral("Copiar detalles"));
    ASSERT_NE(copy, nullptr);
    copy->click();
    QCoreApplication::processEvents();

    EXPECT_EQ(QGuiApplication::clipboard()->text(), report.text());
    EXPECT_TRUE(box->isVisible());

    box->button(QMessageBox::Ok)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->isVisible());
}

} // namespace

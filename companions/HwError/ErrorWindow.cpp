/*
 * Builds a message box from an ErrorReport and can run it modally. The same report text serves as
 * the details and as what the copy button puts on the clipboard.
 */
#include "companions/HwError/ErrorWindow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

QString ErrorWindow::copyButtonText()
{
    return QStringLiteral("Copiar detalles");
}

// The caller owns the box and must release it before the parent is destroyed, which would delete
// it as a child.
std::unique_ptr<QMessageBox> ErrorWindow::create(QWidget* parent, const ErrorReport& report)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(report.formTitle);
    box->setText(report.headline());
    box->setInformativeText(ErrorReport::kindMeaning(report.kind));
    const QString details = report.text();
    box->setDetailedText(details);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    QAbstractButton* copy = box->addButton(copyButtonText(), QMessageBox::ActionRole);
    // The box closes on every button it knows; cutting its connection keeps it open.
    copy->disconnect();
    // The text is captured by value because the report may be gone when the button is clicked.
    QObject::connect(copy, &QAbstractButton::clicked, copy, [details] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(details);
    });
    return box;
}

void ErrorWindow::exec(QWidget* parent, const ErrorReport& report)
{
    // The temporary pointer keeps the box alive until exec() returns.
    create(parent, report)->exec();
}

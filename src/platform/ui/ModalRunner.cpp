#include "platform/ui/ModalRunner.h"

#include <QPointer>

namespace {

ModalRunner::Driver& driverSlot()
{
    static ModalRunner::Driver driver;
    return driver;
}

} // namespace

ModalRunner::Driver ModalRunner::setDriver(Driver driver)
{
    Driver previous = std::move(driverSlot());
    driverSlot() = std::move(driver);
    return previous;
}

bool ModalRunner::hasDriver()
{
    return bool(driverSlot());
}

int ModalRunner::run(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    // A copy: the driver may register another driver while it runs.
    const Driver driver = driverSlot();
    if (!driver)
        return dialog->exec();

    QPointer<QDialog> guard(dialog);
    dialog->setResult(0);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    const int result = driver(dialog);
    if (guard && guard->isVisible())
        guard->done(result);
    // A dialog whose done() refuses to close (a validation) is still hidden, as when
    // the user gives up.
    if (guard && guard->isVisible())
        guard->hide();
    return result;
}

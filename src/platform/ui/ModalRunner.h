#pragma once
// Shows the program's own dialogs modally. Tests register a driver that receives the
// dialog, already shown, instead of a blocking exec(): it may fill fields and click
// buttons, and returns the result. A dialog the driver leaves open is closed with done().
//
//     ModalRunner::DriverScope driver([](QDialog* d) {
//         d->findChild<QLineEdit*>("EdtNombre")->setText("Ana");
//         d->findChild<QPushButton*>("BitBtnAceptar")->click();
//         return d->result();
//     });
//     int r = ModalRunner::run(&dialog);   // QDialog::Accepted
#include <QDialog>

#include <functional>

class ModalRunner {
public:
    using Driver = std::function<int(QDialog*)>;

    // dialog->exec(), or the driver when one is registered.
    static int run(QDialog* dialog);

    // Registers a driver (an empty one: exec() again) and returns the previous one.
    static Driver setDriver(Driver driver);
    static bool hasDriver();

    // Registers a driver for its lifetime and restores the previous one afterwards.
    class DriverScope {
    public:
        explicit DriverScope(Driver driver) : m_previous(ModalRunner::setDriver(std::move(driver))) {}
        ~DriverScope() { ModalRunner::setDriver(std::move(m_previous)); }
        DriverScope(const DriverScope&) = delete;
        DriverScope& operator=(const DriverScope&) = delete;

    private:
        Driver m_previous;
    };
};

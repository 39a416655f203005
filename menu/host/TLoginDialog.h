#pragma once
// The menu's login: server (embedded database or an application-server address over HTTP
// or HTTPS), user, password and company. "Ingresar" checks the login with the verifier and
// closes only when it was accepted; a refusal is shown in the dialog, which stays open.
//
//     TLoginDialog dlg(LoginSettings::demo(), verify, parent);
//     if (dlg.exec() == QDialog::Accepted) use(dlg.settings(), dlg.outcome());
#include "menu/host/LoginSettings.h"
#include "menu/host/TLoginVerifier.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TLoginDialog : public QDialog {
    Q_OBJECT
public:
    using Verify = std::function<LoginOutcome(const LoginSettings&)>;

    TLoginDialog(const LoginSettings& initial, Verify verify, QWidget* parent = nullptr);

    LoginSettings settings() const;
    const LoginOutcome& outcome() const { return m_outcome; }
    // The refusal shown, empty while none is.
    QString message() const;

    // Checks the login as the "Ingresar" button does; true when it was accepted (the dialog
    // is then accepted too).
    bool tryLogin();

private:
    void protocolChanged();

    Verify m_verify;
    LoginOutcome m_outcome;
    QComboBox* m_protocol = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_company = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_login = nullptr;
};

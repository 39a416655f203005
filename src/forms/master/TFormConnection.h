#pragma once
// The master form's connection to the application server (DCOMCnction). It is the
// suite's SDCOMConnection, set up from the session at start-up; a form created with a
// server of its own (a program form that already holds one, or a test that records the
// calls) connects to that server instead of creating one by class.
//
//     auto* c = new TFormConnection(form);           // by class, from the session
//     auto* r = new TFormConnection(recorder, form);  // always this server
#include "data/SDCOMConnection.h"

class TFormConnection : public SDCOMConnection {
    Q_OBJECT
public:
    explicit TFormConnection(QObject* owner = nullptr);
    TFormConnection(AppServerPtr server, QObject* owner = nullptr);
    ~TFormConnection() override;

    // The server given at creation; null when the connection creates its own.
    AppServerPtr givenServer() const { return m_given; }

protected:
    AppServerPtr createAppServer() override;

private:
    AppServerPtr m_given;
};

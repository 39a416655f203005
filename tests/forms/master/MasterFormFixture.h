#pragma once
// The master form over the in-process server on SQLite with the demo data: a small
// program form on BI_ZELCU and a server wrapper that records calls and can rewrite the
// program login's answer.
#include "forms/master/TfrmFormaMaestro.h"
#include "session/HostLoadArguments.h"
#include "platform/remote/IAppServer.h"

#include <QStringList>
#include <functional>
#include <memory>

class TClientDataSet;

class RecordingServer : public IAppServer {
public:
    explicit RecordingServer(AppServerPtr inner) : m_inner(std::move(inner)) {}

    QVariant call(const QString& method, QVariantList& args) override;
    DataPacket getData(const DataRequest& request) override { return m_inner->getData(request); }
    ApplyResult applyUpdates(const ApplyRequest& request) override { return m_inner->applyUpdates(request); }

    struct Call {
        QString method;
        QVariantList args;
    };
    QList<Call> calls;
    QStringList methods() const;
    // Rewrites the login's result and answer (output array).
    std::function<void(QVariant& result, QVariantList& answer)> editLogin;

private:
    AppServerPtr m_inner;
};

// A program form over the course records: persistent fields for MOD_ACAD and ANO_CURS,
// the QBE state on its dataset, and the error display recorded.
class TestProgramForm : public TfrmFormaMaestro {
    Q_OBJECT
public:
    explicit TestProgramForm(AppServerPtr server);

    TClientDataSet* qry = nullptr;
    QStringList errors;  // "kind|class|message"

protected:
    void mostrarError(const QString& kind, const QString& className, const QString& message) override;
};

namespace masterfixture {

// The shared in-process server (created on first use in a temporary folder).
AppServerPtr localServer();
// The load arguments of a demo user.
HostLoadArguments load(const QString& user, const QString& password, const QString& companyType,
                       const QString& filter = QString());
// A fresh session with these load arguments and the program code.
void startSession(const HostLoadArguments& arguments);

} // namespace masterfixture

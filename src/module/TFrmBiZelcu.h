#pragma once
// The course records form, the module's main window that the host docks. Over the master
// form it sets the program code, binds the master form to the course records data module
// (grid and query by example on QryBiZelcu) and owns the application-server connection
// DCOMCnction, configured from the session, through which every dataset of the module
// reaches the server. So far it shows the course records in the master form's grid; the
// record view, the lookups and the tabs come with later work.
//
//     auto* frm = new TFrmBiZelcu(dtm);   // after sessionContext().applyLoad(...)
//     frm->FormCreate();                 // program session; throws what stopped it
//     frm->show();
#include "forms/master/TfrmFormaMaestro.h"

#include <QPointer>
#include <memory>

class SDCOMConnection;
class TDtmBiZelcu;

class TFrmBiZelcu : public TfrmFormaMaestro {
    Q_OBJECT
public:
    explicit TFrmBiZelcu(TDtmBiZelcu* dtm, QWidget* parent = nullptr);
    ~TFrmBiZelcu() override;

    static QString programCode() { return QStringLiteral("KBiZelcu"); }
    static QString caption() { return QStringLiteral("GESTION ADMON. DE REC. HUMANOS - DovUdir - Educación No Formal"); }

    SDCOMConnection* DCOMCnction() const { return m_connection; }
    TDtmBiZelcu* dtmBiZelcu() const { return m_dtm; }
    // The course records dataset's command text as designed.
    QString gStSQLQryBiZelcu() const { return m_gStSQLQryBiZelcu; }

    // The form's start-up (its show handler): the main dataset, the program code and the
    // data module's initialisation, then the master form's start-up with the program
    // session. Runs once; throws what stopped it.
    void FormCreate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Server;
    TFrmBiZelcu(TDtmBiZelcu* dtm, std::shared_ptr<Server> server, QWidget* parent);

    QPointer<TDtmBiZelcu> m_dtm;
    SDCOMConnection* m_connection = nullptr;
    std::shared_ptr<Server> m_server;
    QString m_gStSQLQryBiZelcu;
    bool m_created = false;
};

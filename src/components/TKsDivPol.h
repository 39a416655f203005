#pragma once
// The political division button (hint "División Política" on the course form): clicking it
// opens the division window (TFrmPolitica) on the record's current codes and writes the
// four chosen codes into the fields named by Campos, in the order country, department,
// municipality, locality. Cancelling the window writes four zeros (the fields are cleared).
//
//     auto* btn = new TKsDivPol(tab);
//     btn->setDataSource(dtsFrm);            // takes the dataset's connection
//     btn->setCampos({"PAI_CURS", "DTO_CURS", "MPI_CURS", "LOC_CURS"});
//
// A click reports its errors through UiErrors as "Error asignando División Política: " +
// the reason ("No se ha asociado un Datasource.", "El Datasource asociado no posee un
// dataset asignado", "No se ha asociado un servidor DCOM válido", or the server's);
// execute() throws them instead. OnClick runs after the codes were written.
#include "components/DivisionCodes.h"
#include "data/TCustomRemoteServer.h"
#include "platform/db/IDataProvider.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/TSpeedButton.h"

#include <QPointer>
#include <QStringList>

class TDataSet;

class TKsDivPol : public TSpeedButton {
    Q_OBJECT
    Q_PROPERTY(QStringList Campos READ campos WRITE setCampos)
public:
    explicit TKsDivPol(QWidget* parent = nullptr);
    ~TKsDivPol() override;

    TDataSource* dataSource() const { return m_dataSource; }
    // Also takes the connection of the source's dataset when no server was set.
    void setDataSource(TDataSource* source);
    QStringList campos() const { return m_campos; }
    void setCampos(const QStringList& names) { m_campos = names; }
    TCustomRemoteServer* remoteServer() const { return m_remoteServer; }
    void setRemoteServer(TCustomRemoteServer* server) { m_remoteServer = server; }

    // What a click does, throwing its errors.
    void execute();

    // The codes of the current record: each field of Campos with a value above 0, else 0.
    static DivisionCodes currentCodes(const TDataSet* dataSet, const QStringList& campos);
    // Writes the codes into the fields of Campos, putting the dataset into edit (or
    // appending a row to an empty one) first.
    static void writeCodes(TDataSet* dataSet, const QStringList& campos, const DivisionCodes& codes);

private:
    void clickHandler();
    void takeServerOf(const TDataSource* source);
    DataProviderPtr server();

    QPointer<TDataSource> m_dataSource;
    QStringList m_campos;
    QPointer<TCustomRemoteServer> m_remoteServer;
};

#pragma once
// A read-only dataset over a statement run directly on a TDirectConnection, and the way
// to run statements that return no rows (execSQL). ":NAME" placeholders become the
// parameters (values kept for the names that stay); values are always bound, never
// written into the text.
//
//     auto* q = new TDirectQuery(dm);
//     q->setConnection(db);
//     q->sql().setText(u"SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = :P"_s);
//     q->params().paramByName(u"P"_s).setAsInteger(7);
//     q->open();
#include "data/TStringList.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TParams.h"

#include <QPointer>

class QSqlQuery;
#include "data/TDirectConnection.h"

class TDirectQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TDirectQuery(QObject* owner = nullptr);
    ~TDirectQuery() override;

    TDirectConnection* connection() const { return m_connection; }
    void setConnection(TDirectConnection* connection) { m_connection = connection; }
    // Changing the lines closes the query and renews the parameters.
    TStringList& sql() { return m_sql; }
    const TStringList& sql() const { return m_sql; }
    TParams& params() { return m_params; }
    const TParams& params() const { return m_params; }
    TParam& paramByName(const QString& name) { return m_params.paramByName(name); }

    // Runs the statement; returns the rows it affected. EDatabaseError with the driver's
    // message when it fails.
    int execSQL();
    int rowsAffected() const { return m_rowsAffected; }

    bool canModify() const override { return false; }

protected:
    void internalOpen() override;

private:
    void sqlChanged();
    void run(QSqlQuery& q);

    QPointer<TDirectConnection> m_connection;
    TStringList m_sql;
    TParams m_params;
    int m_rowsAffected = -1;
};

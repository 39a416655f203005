/*
 * Returns the server passed at construction from each createAppServer call when there is one;
 * otherwise the base class creates it.
 */
#include "forms/master/TFormConnection.h"

TFormConnection::TFormConnection(QObject* owner) : SDCOMConnection(owner) {}

TFormConnection::TFormConnection(AppServerPtr server, QObject* owner) : SDCOMConnection(owner), m_given(std::move(server))
{
}

TFormConnection::~TFormConnection() = default;

AppServerPtr TFormConnection::createAppServer()
{
    if (m_given)
        return m_given;
    return SDCOMConnection::createAppServer();
}

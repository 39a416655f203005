/*
 * Keeps one process-wide factory behind a mutex. An answer from isInstalled() can be out of date
 * by the time create() runs, so create() tests the copy it took itself.
 */
#include "platform/remote/InProcessServer.h"

#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace {

QMutex& factoryMutex()
{
    static QMutex mutex;
    return mutex;
}

InProcessServer::Factory& factory()
{
    static InProcessServer::Factory f;
    return f;
}

} // namespace

InProcessServer::Factory InProcessServer::install(Factory f)
{
    QMutexLocker lock(&factoryMutex());
    return std::exchange(factory(), std::move(f));
}

bool InProcessServer::isInstalled()
{
    QMutexLocker lock(&factoryMutex());
    return static_cast<bool>(factory());
}

AppServerPtr InProcessServer::create()
{
    Factory f;
    {
        // The lock covers only the copy. The mutex is not recursive, so a factory that called
        // install() or isInstalled() while it was held would deadlock.
        QMutexLocker lock(&factoryMutex());
        f = factory();
    }
    if (!f)
        throw ERemoteError(QCoreApplication::translate("InProcessServer", "This program does not include the in-process application server (protocol LOCAL)"));
    return f();
}

#pragma once
// One logged-in connection to the in-process server on the embedded database of a suite
// tree, as the course records form holds it, and the data module over it. A login hashes
// the password (about 0.3 s), so a benchmark process keeps one session per tree.
//
//     CourseSession s(CourseBenchData::demoHome());
//     std::unique_ptr<TDtmBiZelcu> dtm = s.newModule();
//     s.counter().reset();
#include "support/CountingConnection.h"
#include "module/TDtmBiZelcu.h"

#include <QObject>
#include <memory>

class CourseSession {
public:
    // Points TARVEL_HOME at home and logs in there as the demo administrator on
    // CourseBenchData::kCompany. Throws std::runtime_error when the login fails.
    explicit CourseSession(const QString& home);

    CountingConnection* connection() const { return m_connection; }
    CountingAppServer& counter() const { return m_connection->counter(); }

    // A data module whose datasets go through this session's connection.
    std::unique_ptr<TDtmBiZelcu> newModule() const;

private:
    QObject m_owner;
    CountingConnection* m_connection = nullptr;
};

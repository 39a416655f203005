#pragma once
// Demo data created on first start: companies in three countries, places, about 200
// employees with contracts, modalities, courses and profile definitions, scores and career
// plans, company parameters, users with rights, about 2,000 course records with their
// profile rows and counters. Deterministic: the same data on every run and engine (except
// the password salts). The logins are listed in appserver/schema/README.md.
#include "appserver/schema/SqlDialect.h"

class DemoSeeder {
public:
    // Course records written by seed().
    static constexpr int kCourseRecords = 2000;

    enum class Outcome {
        Seeded,         // demo data written
        AlreadySeeded,  // a previous seed() finished; nothing written
        NotEmpty,       // the database holds companies not written by seed(); nothing written
    };

    // Needs the schema (SchemaBuilder::create). Everything is written in one transaction;
    // throws EDatabaseError on failure with nothing written.
    static Outcome seed(QSqlDatabase& db, const SqlDialect& dialect);
    static bool isSeeded(QSqlDatabase& db);

    // The FTP password of company 3's storage (its FTP_PASS): the setting
    // TARVEL_DEMO_FTP_PASSWORD when given, else the demo's documented "tarvel-ftp". The demo
    // FTP server takes the account from the stored parameters.
    static QString demoFtpPassword();
};

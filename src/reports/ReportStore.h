#pragma once
// The stored form of a report (the bytes kept in REP_PLAN): a versioned JSON document of the
// whole model, pictures embedded. Writing is canonical, so a stored report read and written
// again gives the same bytes. The format is described in src/reports/README.md.
#include "platform/core/Exception.h"
#include "reports/ReportModel.h"

#include <QByteArray>

namespace reports {

// A stored report that cannot be read: not JSON, not a report, a version this system does
// not read, or a value of the wrong kind. The message says which, in the user's words.
TARVEL_EXCEPTION(EReportFormatError, Exception)

class ReportStore {
public:
    static constexpr const char* kFormat = "tarvel-report";
    static constexpr int kVersion = 1;
    // Oldest version still read.
    static constexpr int kOldestVersion = 1;

    static QByteArray save(const Report& report);
    // Throws EReportFormatError; the report is only returned whole.
    static Report load(const QByteArray& bytes);
};

}  // namespace reports

#pragma once
// A statement run straight on the embedded demo database ($TARVEL_HOME/data/tarvel.db) that
// the in-process server serves, beside the program: what a test prepares or checks behind
// the server's back. Failures are reported as test failures.
//
//     const int n = testsupport::embeddedValue(u"SELECT COUNT(*) FROM BI_ZELCU"_s).toInt();
#include <QVariant>
#include <QVariantList>

namespace testsupport {

// The first column of the first row the statement gives (invalid when none).
QVariant embeddedValue(const QString& sql, const QVariantList& values = {});

} // namespace testsupport

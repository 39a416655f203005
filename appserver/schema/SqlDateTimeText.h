#pragma once
// Wall-clock date-times as SQL text "YYYY-MM-DD HH:MM:SS.zzz" (no time zone). SQLite keeps
// date-time columns in exactly this form (so text order is time order and reading needs no
// zone work); PostgreSQL accepts it for `timestamp without time zone` and prints the same
// shape ("YYYY-MM-DD HH:MM:SS[.ffffff]"), so one parser serves both engines.
#include <QString>
#include <optional>

namespace sqltime {

// Date-time text from wall milliseconds (see platform/core/WallClock.h).
QString fromWall(qint64 wall);
// Date-only text "YYYY-MM-DD" from wall milliseconds (time part dropped).
QString dateFromWall(qint64 wall);
// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" with an optional fraction
// of 1..6 digits (milliseconds kept), and 'T' in place of the blank. Trailing zone suffixes
// are refused. std::nullopt for anything else or an impossible date.
std::optional<qint64> toWall(QStringView text);

} // namespace sqltime

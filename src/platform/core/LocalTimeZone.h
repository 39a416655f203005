#pragma once
// Wall-clock date-times are turned into local QDateTimes whenever a value is read. With TZ
// unset, the C library looks at /etc/localtime again on every such conversion, which
// dominates reading large datasets. Every program calls pin() once at start-up (and the module
// library when a host loads it): it names the system zone file in TZ (only when TZ is unset),
// so the zone is read once.
namespace localtimezone {

// Returns true when TZ was set by this call.
bool pin();

} // namespace localtimezone

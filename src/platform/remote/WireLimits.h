#pragma once
// Bounds a decoder enforces on untrusted input. A message over a bound is refused with
// ERemoteError before anything large is allocated.
#include <QtGlobal>

struct WireLimits {
    // Largest message accepted, in bytes.
    qint64 maxMessageBytes = qint64(512) * 1024 * 1024;
    // Deepest nesting of arrays and maps, counting the envelope's own levels.
    int maxDepth = 32;
};

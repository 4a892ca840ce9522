// For worker_thread_*.cpp and its tests only.
#pragma once

#include <cerrno>

#include "hardware/worker_thread.h"

namespace hw {

// startThread's attempts: `attempt()` (0, or the errno of a start that
// failed) until one succeeds, one fails for good, or the waits of
// kThreadStartRetry are over, with `pause(ms)` between two attempts. The
// last attempt's result.
template <typename Attempt, typename Pause>
int retryThreadStart(Attempt attempt, Pause pause) {
    for (long waitMs = kThreadStartRetry.firstWaitMs;; waitMs *= 2) {
        const int rc = attempt();
        if (rc != EAGAIN || waitMs > kThreadStartRetry.lastWaitMs) return rc;
        pause(waitMs);
    }
}

// Waits `ms` milliseconds, however many that is, whatever signal cuts the
// wait short.
void pauseMs(long ms) noexcept;

}  // namespace hw

// A call that the system refuses for the moment (a process, a pipe or the
// memory for a start, which other processes give back as they end) tried
// again a little later, within one budget per thread: the runners' retries
// of a child's start, said once for both platforms.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace ps {

// The other workers' children end within milliseconds and give back what
// they held, so a refused call is tried again a little later, as shells do
// for fork, with waits that double from the first to the longest. The waits
// are counted against one budget per thread: each worker asks its questions
// one after another on a thread of its own, so a worker whose children
// cannot start at all gives up within one budget and shows its label, not
// one budget per question, and every answer that can be had within it
// still comes.
struct RetrySchedule {
    std::chrono::milliseconds firstWait, longestWait, budget;
};
inline constexpr RetrySchedule kTransientRetry{std::chrono::milliseconds(1), std::chrono::milliseconds(250),
                                               std::chrono::milliseconds(2000)};
// What is left of the calling thread's budget.
inline thread_local std::chrono::milliseconds tRetryLeft = kTransientRetry.budget;

// `attempt()` (0, or the error of its failure) until it succeeds, fails
// with an error that `transient(error)` does not take for a passing one, or
// `left` is spent; the last attempt's result.
template <typename Attempt, typename Transient>
auto retryingTransient(Attempt attempt, Transient transient, std::chrono::milliseconds& left = tRetryLeft) {
    std::chrono::milliseconds wait = kTransientRetry.firstWait;
    for (;;) {
        const auto code = attempt();
        if (code == 0 || !transient(code) || left.count() <= 0) return code;
        const std::chrono::milliseconds now = std::min(wait, left);
        std::this_thread::sleep_for(now);
        left -= now;
        wait = std::min(wait * 2, kTransientRetry.longestWait);
    }
}

}  // namespace ps

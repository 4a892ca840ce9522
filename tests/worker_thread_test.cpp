// The retries of a worker's thread start, refused for the moment by a
// process limit.

#include <cerrno>
#include <chrono>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "hardware/worker_thread_internal.h"

namespace {

// The waits between the attempts where every attempt gives `refusal`, or
// success from the attempt `succeedsAt` on (counting from 1; 0: never).
struct Schedule {
    std::vector<long> waits;
    int result = -1;
};
Schedule scheduleOf(int refusal, int succeedsAt = 0) {
    Schedule schedule;
    int attempts = 0;
    schedule.result = hw::retryThreadStart(
        [&] {
            ++attempts;
            // Far past any schedule meant: a start that never gives up ends here.
            return (succeedsAt > 0 && attempts >= succeedsAt) || attempts > 64 ? 0 : refusal;
        },
        [&](long ms) { schedule.waits.push_back(ms); });
    return schedule;
}

// The entry starts the three workers one after another, so a process that
// may start no thread at all shows its three labels after three whole
// schedules: together shorter than one worker's retries of its child starts
// (about two seconds), which a worker with a thread would spend. Within
// that, a refusal that passes in a few hundred milliseconds still gives the
// thread.
TEST(ThreadStart, ARefusalThatLastsGivesUpSoonerThanAChildStartDoes) {
    const Schedule refused = scheduleOf(EAGAIN);
    EXPECT_EQ(refused.result, EAGAIN);
    const long total = std::accumulate(refused.waits.begin(), refused.waits.end(), 0L);
    EXPECT_LT(3 * total, 2000) << "waits of " << total << " ms in all";
    EXPECT_GE(total, 300) << "waits of " << total << " ms in all";

    const Schedule passing = scheduleOf(EAGAIN, 3);
    EXPECT_EQ(passing.result, 0);
    EXPECT_EQ(passing.waits.size(), 2u);

    // No more threads will be had by waiting: no wait at all.
    const Schedule forGood = scheduleOf(EINVAL);
    EXPECT_EQ(forGood.result, EINVAL);
    EXPECT_TRUE(forGood.waits.empty());
}

// A wait of a second or more is waited in full, not refused as a count of
// nanoseconds that the system takes only below a second.
TEST(ThreadStart, AWaitOfMoreThanASecondIsWaitedInFull) {
    const auto start = std::chrono::steady_clock::now();
    hw::pauseMs(1100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
}

}  // namespace

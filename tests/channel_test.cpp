/*
 * Checks the hand-over between threads: a send blocks until its value is received, so the two
 * sides need different threads.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hardware/channel.h"

TEST(Channel, SendCompletesOnlyOnceTheValueIsTaken) {
    hw::Channel ch;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        ch.send(1);
        sent = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sent.load());  // no receiver yet
    EXPECT_EQ(ch.receive(), 1);
    // receive() may return before the sender has stored true, so the flag is read only after the
    // join.
    sender.join();
    EXPECT_TRUE(sent.load());
}

TEST(Channel, EachSendReachesExactlyOneReceiver) {
    hw::Channel ch;
    std::atomic<int> sum{0};
    std::vector<std::thread> receivers;
    for (int i = 0; i < 8; ++i) receivers.emplace_back([&] { sum += ch.receive(); });
    for (int i = 1; i <= 8; ++i) ch.send(i);
    for (auto& r : receivers) r.join();
    EXPECT_EQ(sum.load(), 36);
}

// Threads that meet where the tool's do: standard output behind the output
// lock, the hand-off channel, and the three workers with their children.

#include <algorithm>
#include <cstdlib>
#include <latch>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console.h"
#include "hardware/channel.h"
#include "hardware/cpu.h"
#include "hardware/disk.h"
#include "hardware/memory.h"
#include "hardware/worker.h"
#include "hardware/worker_thread.h"

namespace {

// Points standard output at a pipe that a thread drains, until finish()
// puts the old one back and hands over all that was written.
class CapturedOutput {
public:
    CapturedOutput() {
        int ends[2];
        if (::pipe(ends) != 0) std::abort();
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        readEnd_ = ends[0];
        reader_ = std::thread([this] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(readEnd_, buffer, sizeof buffer)) > 0) text_.append(buffer, n);
        });
    }
    std::string finish() {
        ::dup2(saved_, STDOUT_FILENO);  // the last write end goes: the reader sees the end
        ::close(saved_);
        reader_.join();
        ::close(readEnd_);
        return text_;
    }

private:
    int saved_ = -1;
    int readEnd_ = -1;
    std::thread reader_;
    std::string text_;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(text.substr(start, lf - start));
    if (start < text.size()) lines.push_back(text.substr(start));  // an unfinished line
    return lines;
}

TEST(Output, LinesOfConcurrentWritersNeverInterleave) {
    // Lines longer than a pipe's atomic write (4 KiB) come out in several
    // partial writes; the lock must keep each one whole all the same.
    constexpr int kWriters = 3, kLines = 300;
    console::prepare();
    CapturedOutput output;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w] {
            for (int i = 0; i < kLines; ++i) {
                const std::size_t padding = static_cast<std::size_t>((i * 997 + w * 131) % 20000);
                console::writeLine(std::to_string(w) + ":" + std::to_string(i) + ":" +
                                   std::string(padding, static_cast<char>('a' + w)) + "\n");
            }
        });
    }
    for (auto& writer : writers) writer.join();
    const std::vector<std::string> lines = linesOf(output.finish());

    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kLines));
    std::map<int, int> next;  // each writer's lines arrive whole and in its order
    for (const std::string& line : lines) {
        const int w = line[0] - '0';
        ASSERT_TRUE(w >= 0 && w < kWriters) << line.substr(0, 40);
        const std::string head = std::to_string(w) + ":" + std::to_string(next[w]) + ":";
        ASSERT_EQ(line.substr(0, head.size()), head);
        const std::size_t padding = static_cast<std::size_t>((next[w] * 997 + w * 131) % 20000);
        ASSERT_EQ(line.substr(head.size()), std::string(padding, static_cast<char>('a' + w)));
        ++next[w];
    }
}

TEST(Workers, ALineThatCannotBeMadePrintsItsLabelAlone) {
    console::prepare();
    CapturedOutput output;
    hw::printLine("Memory:\n", []() -> std::string { throw std::bad_alloc(); });
    hw::printLine("Disk:\n", []() -> std::string { throw std::length_error("any other"); });
    EXPECT_EQ(output.finish(), "Memory:\nDisk:\n");
}

TEST(Channel, HandOffsUnderStressReachEachReceiverOnce) {
    // The entry's pattern, many times over: start a receiver, send. As the
    // send returns only once that receiver holds the value, the receiver of
    // the next round can never take it instead. A receiver some rounds back
    // holds its value already and is joined, so that the threads alive at
    // once keep within a 32-bit address space (each has a stack of the
    // stack limit's size, 8 MiB by default).
    constexpr int kRounds = 1000;
    constexpr std::size_t kAlive = 32;
    hw::Channel ch;
    std::vector<int> got(kRounds, -1);
    std::vector<std::thread> receivers;
    receivers.reserve(kRounds);
    for (int round = 0; round < kRounds; ++round) {
        receivers.emplace_back([&ch, &got, round] { got[static_cast<std::size_t>(round)] = ch.receive(); });
        ch.send(round);
        if (receivers.size() > kAlive) receivers[receivers.size() - 1 - kAlive].join();
    }
    for (auto& receiver : receivers)
        if (receiver.joinable()) receiver.join();
    for (int round = 0; round < kRounds; ++round) EXPECT_EQ(got[static_cast<std::size_t>(round)], round);
}

template <typename Work>
bool startLikeTheEntry(Work& work) {
    return hw::startThread([](void* w) { (*static_cast<Work*>(w))(); }, &work);
}

TEST(Workers, ThreeWorkersStartedLikeTheEntryPrintTheirLinesTogether) {
    // The real workers, each running the test double through the runner,
    // all at once, against one standard output.
    ::setenv("PATH", HWGLANCE_DOUBLE_DIR, 1);
    ::setenv("HWGLANCE_FIXTURES", HWGLANCE_FIXTURES_DIR "/realistic", 1);
    console::prepare();
    const std::vector<std::string> expected = {
        "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6核 12线程",
        "Disk:931GB SSD,465GB HDD",
        "Memory:8GB 2667Mhz DDR4,8GB 2667Mhz DDR4",
    };
    for (int run = 0; run < 5; ++run) {
        CapturedOutput output;
        hw::Channel ch;
        std::string Memory, Disk;
        // The entry's own thread start, with its small stacks; the threads
        // are detached, so each says when its worker is done.
        std::latch done(3);
        auto cpu = [&] {
            hw::cpuWorker(ch);
            done.count_down();
        };
        auto memory = [&] {
            hw::memoryWorker(ch, Memory);
            done.count_down();
        };
        auto disk = [&] {
            hw::diskWorker(ch, Disk);
            done.count_down();
        };
        ASSERT_TRUE(startLikeTheEntry(cpu));
        ch.send(1);
        ASSERT_TRUE(startLikeTheEntry(memory));
        ch.send(1);
        ASSERT_TRUE(startLikeTheEntry(disk));
        ch.send(1);
        done.wait();
        std::vector<std::string> lines = linesOf(output.finish());
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, expected) << "run " << run;
    }
}

}  // namespace

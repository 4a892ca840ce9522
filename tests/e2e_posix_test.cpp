// The tool started the way a careless or hostile parent leaves a process:
// each case sets one part of that state alone, and the report must come out
// whole all the same.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_fixture.h"
#include "support/emulation_posix.h"
#include "support/seccomp_posix.h"
#include "support/slow_start_posix.h"

extern char** environ;

using namespace e2e;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs the whole address space
#else
constexpr bool kSanitized = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif

const std::string kModule = "8GB 2667Mhz DDR4";

// "Memory:" with `modules` entries of the realistic module.
std::string memoryLine(int modules) {
    std::string line = "Memory:";
    for (int i = 0; i < modules; ++i) line += kModule + (i + 1 < modules ? "," : "\n");
    return line;
}

// Each line's length and start: the long lines here would flood a report.
std::string outline(const std::string& text) {
    std::string shown;
    for (const std::string& line : sortedLines(text))
        shown += "\n  [" + std::to_string(line.size()) + "] " + line.substr(0, 60);
    return shown;
}

struct Expected {
    std::string out;  // compared line by line, in any order
    int nullDescriptor = -1;  // the descriptor that must lead to /dev/null while the tool runs
};

struct Hostile {
    const char* name;
    Expected (*arrange)(Tool&, ToolRun&);
    bool needsWholeAddressSpace = false;
};
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

const Hostile kHostile[] = {
    {"IgnoredSigchld",
     [](Tool&, ToolRun& r) {
         // The kernel would reap the children itself and every wait fail.
         r.ignoredSignals = {SIGCHLD};
         return Expected{kBanner + kCpu + kMemory + kDisk};
     }},
    {"OutOfMemory",
     [](Tool& t, ToolRun& r) {
         // An answer far larger than the memory the tool may have costs its
         // own line alone.
         t.write("memory.repeat", std::to_string(1 << 20));  // 676 MiB
         r.addressSpaceLimit = 256LL << 20;
         return Expected{kBanner + kCpu + "Memory:\n" + kDisk};
     },
     true},
    {"NonBlockingInput",
     [](Tool&, ToolRun& r) {
         r.nonBlockingInput = true;  // a read before the Enter finds nothing yet
         return Expected{kBanner + kCpu + kMemory + kDisk};
     }},
    {"FullNonBlockingOutput",
     [](Tool& t, ToolRun& r) {
         // Every line meets a full pipe, and the long one fills it again.
         t.write("memory.repeat", "3000");
         r.nonBlockingOutput = true;
         r.outputFullForMs = 500;
         return Expected{kBanner + kCpu + memoryLine(6000) + kDisk};
     }},
    {"EnterWhileALongLineIsWritten",
     [](Tool& t, ToolRun& r) {
         // A 4 MiB processor name goes out in many pieces; the Enter comes
         // after the first few, before the other two lines are due.
         const std::string name(4 << 20, 'n');
         t.write("cpu-name.txt", "\r\nName\r\n----\r\n" + name + "\r\n\r\n\r\n");
         t.holdUntil("memory", "never");
         t.holdUntil("disk", "never");
         r.typing = {{1, "\n\n", kBanner.size() + 100000}};
         return Expected{kBanner + "CPU:1 * " + name + " 6核 12线程\n"};
     }},
    {"ChildInTheToolsMemoryRefused",
     [](Tool&, ToolRun& r) {
         // As a sandbox may: clone refuses the children the tool starts in
         // its memory, which then start by vfork. A sanitized double's leak
         // check starts such a task of its own at its end, and would fail.
         r.childInTheToolsMemoryRefused = true;
         const char* asan = std::getenv("ASAN_OPTIONS");
         r.environment = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
         return Expected{kBanner + kCpu + kMemory + kDisk};
     }},
    {"ClosedInput",
     [](Tool& t, ToolRun& r) {
         // As at the end of input: the tool ends at once, before any answer.
         t.holdUntil("", "never");
         r.input = ToolRun::Input::Null;
         r.closedDescriptors = {0};
         return Expected{kBanner};
     }},
    {"ClosedOutput",
     [](Tool& t, ToolRun& r) {
         // No pipe of a child may take the number, whose lines would then go
         // into that pipe.
         t.delay("cpu", 500);
         r.closedDescriptors = {1};
         r.peekOnceNull = 1;
         r.peekAfterMs = 10000;
         r.typing = {{0, "\n\n"}};
         return Expected{"", 1};
     }},
    {"ClosedError",
     [](Tool& t, ToolRun& r) {
         t.delay("cpu", 200);
         r.closedDescriptors = {2};
         r.peekOnceNull = 2;
         r.peekAfterMs = 10000;
         return Expected{kBanner + kCpu + kMemory + kDisk, 2};
     }},
};

// Why an emulator running the tool cannot give it the limits or the filter
// `r` sets; "" where they bind.
std::string emulatorCannotHold(const ToolRun& r) {
    if (r.childInTheToolsMemoryRefused)
        if (std::string why = testing_support::seccompFiltersRefused(); !why.empty()) return why;
    if (r.addressSpaceLimit > 0)
        if (std::string why = testing_support::addressSpaceLimitIgnored(); !why.empty()) return why;
    if (r.processLimit > 0) return testing_support::processHasAThreadOfItsOwn();
    return "";
}

class Parent : public Tool, public ::testing::WithParamInterface<Hostile> {};

TEST_P(Parent, LeavesTheReportWhole) {
    if (GetParam().needsWholeAddressSpace && kSanitized) GTEST_SKIP() << "a sanitizer build cannot run in a limited address space";
    ToolRun r = runToTheEnd();
    const Expected expected = GetParam().arrange(*this, r);
    if (const std::string why = emulatorCannotHold(r); !why.empty()) GTEST_SKIP() << why;
    const ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_TRUE(sortedLines(result.out) == sortedLines(expected.out))
        << "printed " << outline(result.out) << "\nexpected " << outline(expected.out);
    if (expected.nullDescriptor >= 0) {
        ASSERT_EQ(result.descriptors.size(), 3u);
        EXPECT_EQ(result.descriptors[static_cast<std::size_t>(expected.nullDescriptor)], "/dev/null");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Parent, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output that cannot take the report. A reader that has gone
// leaves nobody to tell: the tool goes on to its Enter and ends with 0. Any
// other failure ends it at once, though its input stays open, with status 1
// and the reason on standard error; no line begins after it.
struct Unwritable {
    const char* name;
    void (*arrange)(Tool&, ToolRun&);
    int status;
    std::string err;
    std::string written;  // what reached the reader or the file, from its start
};
void PrintTo(const Unwritable& c, std::ostream* os) { *os << c.name; }

const Unwritable kUnwritable[] = {
    {"AFullDevice", [](Tool&, ToolRun& r) { r.outputFile = "/dev/full"; }, 1,
     "hwglance: write error: No space left on device\n", ""},
    // The banner fits, and the first report line, written by its worker,
    // meets the limit.
    {"AFileSizeLimitAfterTheBanner",
     [](Tool& t, ToolRun& r) {
         r.outputFile = (t.fixtures_ / "report").string();
         r.fileSizeLimit = static_cast<long long>(kBanner.size());
         r.ignoredSignals = {SIGXFSZ};
     },
     1, "hwglance: write error: File too large\n", kBanner},
    // A 4 MiB processor name: its line is under way when the reader goes.
    {"AReaderGoneMidLine",
     [](Tool& t, ToolRun& r) {
         t.write("cpu-name.txt", "\r\nName\r\n----\r\n" + std::string(4 << 20, 'n') + "\r\n\r\n\r\n");
         r.closeOutputAfterBytes = kBanner.size() + 100000;
         r.typing = {{0, "\n\n", r.closeOutputAfterBytes, 300}};
     },
     0, "", kBanner},
};

class StandardOutput : public Tool, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(StandardOutput, EndsWithStatusOneUnlessItsReaderHasGone) {
    const Unwritable& c = GetParam();
    ToolRun r = run();
    r.input = ToolRun::Input::Pipe;  // never at its end: only Enter would end the wait
    r.timeoutMs = 10000;
    c.arrange(*this, r);
    const ToolResult result = runTool(r);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    std::string written = result.out;
    if (r.outputFile.starts_with(fixtures_.string())) {
        std::ifstream file(r.outputFile, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(file), {});
    }
    if (c.status != 0) {
        EXPECT_EQ(written, c.written) << outline(written);
    } else {
        EXPECT_TRUE(written.starts_with(c.written)) << outline(written);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardOutput, ::testing::ValuesIn(kUnwritable),
                         [](const auto& info) { return std::string(info.param.name); });

// What the tool hands its PowerShell children of the state its parent left
// it in: each child writes how it was started into its answer's ".state"
// file (the test double's).
struct Handed {
    const char* name;
    std::vector<int> ignoredByTheParent;
    std::vector<int> ignoredInTheChildren;
};
void PrintTo(const Handed& c, std::ostream* os) { *os << c.name; }

const Handed kHanded[] = {
    // The tool ignores SIGPIPE for itself: its children must not.
    {"FromACleanParent", {}, {}},
    // `nohup` ignores SIGHUP, a shell's background job SIGINT: the children
    // keep those, but get back what no child may inherit ignored.
    {"FromNohupInABackgroundJob", {SIGHUP, SIGINT, SIGPIPE, SIGCHLD, SIGXFSZ}, {SIGHUP, SIGINT}},
};

class Children : public Tool, public ::testing::WithParamInterface<Handed> {};

TEST_P(Children, KeepWhatTheParentIgnoredAndGetOnlyTheirStandardStreams) {
    for (const char* name : kAnswers) write(std::string(name) + ".state", "");
    if (!GetParam().ignoredByTheParent.empty())
        if (const std::string why = testing_support::ignoredSignalsHidden(HWGLANCE_CHILD); !why.empty())
            GTEST_SKIP() << why;
    ToolRun r = runToTheEnd();
    r.ignoredSignals = GetParam().ignoredByTheParent;
    r.strayDescriptors = {7};  // a descriptor the parent left open in the tool
    const ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out), sortedLines(kBanner + kCpu + kMemory + kDisk));

    unsigned long long mask = 0;
    for (int sig : GetParam().ignoredInTheChildren) mask |= 1ULL << (sig - 1);
    char expected[128];
    std::snprintf(expected, sizeof expected, "SigBlk:\t%016llx\nSigIgn:\t%016llx\nFds:\t0 1 2\n", 0ULL, mask);
    for (const char* name : kAnswers) {
        std::ifstream state(fixtures_ / (std::string(name) + ".state"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(state), {}), expected) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Children, ::testing::ValuesIn(kHanded),
                         [](const auto& info) { return std::string(info.param.name); });

// Limits a shared machine really has. Each worker's thread starts with a
// stack of its own size, whatever the stack limit; a thread start that
// fails for a moment is tried again; and where no thread starts at all, the
// entry prints the worker's label. Every run prints all three lines.
enum class User {
    Own,          // the tool runs as this test does
    IdleIfRoot,   // as a user with no other process, where this test runs as root (who has no process limit)
    Idle,         // only so
};

struct Limited {
    const char* name;
    void (*arrange)(ToolRun&);
    std::string out;  // compared line by line, in any order
    User user = User::Own;
    bool needsWholeAddressSpace = false;
    int runs = 1;  // for a limit at which the report must come whole every time, not now and then
    // The limit leaves no task to spare: not for ThreadSanitizer's thread of
    // its own in each process, nor for the task that a sanitized child's
    // leak check at its end needs, which is left out.
    bool noTaskToSpare = false;
};
void PrintTo(const Limited& c, std::ostream* os) { *os << c.name; }

const Limited kLimited[] = {
    {"SmallAddressSpace",  // ulimit -v 16000
     [](ToolRun& r) { r.addressSpaceLimit = 16000LL << 10; }, kBanner + kCpu + kMemory + kDisk, User::Own, true},
    {"HugeStackLimit",  // ulimit -s 33554432: the default thread stack could not be mapped
     [](ToolRun& r) { r.stackLimit = 33554432LL << 10; }, kBanner + kCpu + kMemory + kDisk},
    {"NoThreadAtAll",  // ulimit -u 1: the process itself is all its user may have
     [](ToolRun& r) { r.processLimit = 1; }, kBanner + "CPU:\n" + "Memory:\n" + "Disk:\n", User::IdleIfRoot},
    {"ThreadsFreedAMomentLater",
     [](ToolRun& r) {
         // Other processes of the user take all the limit leaves beside the
         // tool, and end a moment after its banner: its first thread start
         // fails until then. Afterwards the limit leaves room for every
         // thread and child (sanitizers' own threads included).
         r.otherProcesses = 15;
         r.processLimit = 16;
         r.otherProcessesEndAfterMs = 50;
     },
     kBanner + kCpu + kMemory + kDisk, User::Idle},
    // What the thread start's retries give the user: a refusal that passes
    // within a few hundred milliseconds still gives every figure.
    {"ThreadsFreedAfterAFewHundredMs",
     [](ToolRun& r) {
         r.otherProcesses = 15;
         r.processLimit = 16;
         r.otherProcessesEndAfterMs = 350;
     },
     kBanner + kCpu + kMemory + kDisk, User::Idle},
    // ulimit -u 5, the lowest process limit at which every figure comes:
    // the entry's thread and the three workers' take four, and each query
    // waits for the fifth, one at a time. (At 4 a query has room only while
    // another worker has not started yet or has ended, and figures are lost
    // now and then.)
    {"ProcessesForOneQueryAtATime", [](ToolRun& r) { r.processLimit = 5; }, kBanner + kCpu + kMemory + kDisk,
     User::Idle, false, 5, true},
    // ulimit -n: one query holds five descriptors at once, so three workers
    // under these limits wait for one another's.
    {"DescriptorsForOneQueryAtATime", [](ToolRun& r) { r.descriptorLimit = 8; }, kBanner + kCpu + kMemory + kDisk},
    {"DescriptorsForTwoQueriesAtATime", [](ToolRun& r) { r.descriptorLimit = 12; },
     kBanner + kCpu + kMemory + kDisk},
    {"NoChildAtAll",  // ulimit -u 2: one worker's thread starts, none of its children
     [](ToolRun& r) {
         r.processLimit = 2;
         // Well after one query's retries, well before four queries' worth.
         r.typing = {{1, "\n\n", 0, 5000}};
     },
     kBanner + "CPU:\n" + "Memory:\n" + "Disk:\n", User::IdleIfRoot},
};

// A user id that no process has, so that its process count is the tool's
// alone: drawn at random (other suites may run at once), then checked.
long long idleUserId() {
    std::random_device random;
    for (;;) {
        const long long uid = 1000000 + random() % 1000000000;
        bool used = false;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            struct stat info {};
            if (std::isdigit(static_cast<unsigned char>(name[0])) && ::stat(entry.path().c_str(), &info) == 0 &&
                info.st_uid == static_cast<uid_t>(uid))
                used = true;
        }
        if (!used) return uid;
    }
}

class Limit : public Tool, public ::testing::WithParamInterface<Limited> {
protected:
    // The tool and the test double copied where any user may run them, and
    // the fixtures opened to all, whatever folder and umask the build has.
    void runAsIdleUser(ToolRun& r) {
        const fs::path bin = fixtures_ / "bin";
        fs::create_directory(bin);
        fs::copy_file(HWGLANCE_TOOL, bin / "hwglance");
        fs::copy_file(fs::path(HWGLANCE_DOUBLE_DIR) / "powershell", bin / "powershell");
        const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
        for (const fs::path& path : {fixtures_, bin, bin / "hwglance", bin / "powershell"}) fs::permissions(path, open);
        for (const char* name : kAnswers)
            fs::permissions(fixtures_ / (std::string(name) + ".txt"), fs::perms::others_read | fs::perms::group_read,
                            fs::perm_options::add);
        r.program = (bin / "hwglance").string();
        r.pathDirs = {bin.string()};
        r.userId = idleUserId();
    }
};

TEST_P(Limit, CostsNoLine) {
    const Limited& c = GetParam();
    if (c.needsWholeAddressSpace && kSanitized) GTEST_SKIP() << "a sanitizer build cannot run in a limited address space";
    if (c.noTaskToSpare && kThreadSanitized)
        GTEST_SKIP() << "ThreadSanitizer's runtime runs a thread of its own in the tool and its children, which the limit counts";
    const bool root = ::geteuid() == 0;
    if (c.user == User::Idle && !root)
        GTEST_SKIP() << "needs root: it runs the tool as a user of its own, whose processes it alone starts";
    ToolRun r = runToTheEnd();
    c.arrange(r);
    if (const std::string why = emulatorCannotHold(r); !why.empty()) GTEST_SKIP() << why;
    if (c.user != User::Own && root) runAsIdleUser(r);
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = asan != nullptr ? asan : "";
    if (c.noTaskToSpare) ::setenv("ASAN_OPTIONS", (asanOptions + ":detect_leaks=0").c_str(), 1);
    for (int run = 0; run < c.runs && !HasFailure(); ++run) {
        const ToolResult result = runTool(r);
        expectCleanEnd(result);
        EXPECT_EQ(sortedLines(result.out), sortedLines(c.out)) << "run " << run;
    }
    if (asan != nullptr) ::setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    else ::unsetenv("ASAN_OPTIONS");
}

INSTANTIATE_TEST_SUITE_P(Cases, Limit, ::testing::ValuesIn(kLimited),
                         [](const auto& info) { return std::string(info.param.name); });

// A library preloaded into the tool whose execve runs deep on the stack
// of the process that calls it (tests/preload), as exec loggers and audit
// agents do: in the tool that is each child, between its start and its
// exec. The tool is the one linked dynamically, as the loader preloads
// nothing into a static program.
struct Preloaded {
    const char* name;
    std::size_t stackBytes;  // how deep the wrapper goes
    std::string out;         // compared line by line, in any order
};
void PrintTo(const Preloaded& c, std::ostream* os) { *os << c.name; }

const Preloaded kPreloaded[] = {
    {"AnExecveWrapperUsing64KiBOfStack", std::size_t{64} << 10, kBanner + kCpu + kMemory + kDisk},
    // Deeper than any child's stack: each child dies at its end, each
    // query fails alone, and the tool goes on.
    {"AnExecveWrapperDeeperThanTheChildsStack", std::size_t{4} << 20, kBanner + "CPU:\n" + "Memory:\n" + "Disk:\n"},
};

class Preload : public Tool, public ::testing::WithParamInterface<Preloaded> {};

TEST_P(Preload, CostsAQueryAtMostAndNeverTheTool) {
    const Preloaded& c = GetParam();
    ToolRun r = runToTheEnd();
    r.program = HWGLANCE_DYNAMIC_TOOL;
    const char* asan = std::getenv("ASAN_OPTIONS");
    r.environment = {"LD_PRELOAD=" HWGLANCE_DEEP_EXECVE, "HWGLANCE_EXECVE_STACK_BYTES=" + std::to_string(c.stackBytes),
                     // A sanitized tool's runtime comes after the preloaded library.
                     std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    const ToolResult result = runTool(r);
    if (result.status == 127 && result.out.empty())
        GTEST_SKIP() << "the dynamically linked tool cannot start here (no dynamic loader for it)";
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out), sortedLines(c.out));
}

INSTANTIATE_TEST_SUITE_P(Cases, Preload, ::testing::ValuesIn(kPreloaded),
                         [](const auto& info) { return std::string(info.param.name); });

// The processes running now with `entry` (NAME=value) in their
// environment.
std::vector<std::string> runningWith(const std::string& entry) {
    std::vector<std::string> found;
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (!std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        // A process that has ended shows no environment, though it may not
        // be waited for yet.
        std::ifstream environment(process.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environment, variable, '\0');)
            if (variable == entry) found.push_back(pid);
    }
    return found;
}

// However the tool ends, the PowerShell children it started that are still
// running end with it: here every answer is held, and the tool ends once
// the three workers' first children have started (each fills its ".state"
// file as it starts). The test's own fixtures folder, in each double's
// environment, finds any that is left.
struct Ending {
    const char* name;
    std::string typed;
    bool closeInput = false;
    int signal = 0;
};
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class End : public Tool, public ::testing::WithParamInterface<Ending> {};

TEST_P(End, LeavesNoChildRunning) {
    const Ending& c = GetParam();
    holdUntil("", "never");
    std::vector<std::string> started;
    for (const char* first : {"cpu-name", "memory", "disk"}) {
        write(std::string(first) + ".state", "");
        started.push_back((fixtures_ / (std::string(first) + ".state")).string());
    }
    ToolRun r = run();
    r.input = ToolRun::Input::Pipe;
    r.typing = {{1, c.typed, 0, 0, started, c.signal}};
    r.closeAfterTyping = c.closeInput;
    const ToolResult result = runTool(r);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, c.signal == 0 ? 0 : -1);
    EXPECT_EQ(result.out, kBanner);
    // The kernel ends them as the tool ends; a busy machine may take a
    // moment for it.
    const std::string marker = "HWGLANCE_FIXTURES=" + fixtures_.string();
    std::vector<std::string> left = runningWith(marker);
    for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !left.empty() && std::chrono::steady_clock::now() < giveUp; left = runningWith(marker))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string pids;
    for (const std::string& pid : left) pids += " " + pid;
    EXPECT_EQ(pids, "") << "still running";
}

INSTANTIATE_TEST_SUITE_P(By, End,
                         ::testing::Values(Ending{"Enter", "\n\n"}, Ending{"TheEndOfInput", "", true},
                                           Ending{"ASignal", "", false, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Both answers make lines far longer than the pipe holds, and the reader
// stops reading once the first has begun: that line's write is under way
// when Enter comes, and the other line waits for its turn. The reader then
// reads on: the end waits for the line under way and begins no other.
TEST_F(Tool, TheEndFinishesTheLineUnderWayAndBeginsNoOther) {
    constexpr int kEntries = 8000;
    write("memory.txt", repeated("Capacity   : 8589934592\r\nMemoryType : 26\r\nSpeed      : 2667\r\n\r\n", kEntries));
    write("disk.txt",
          repeated("MediaType    : SSD\r\nFriendlyName : x\r\nSize         : 1000204886016\r\n\r\n", kEntries));
    holdUntil("cpu", "never");  // the processor line never comes
    std::string memory = "Memory:" + repeated(kModule + ",", kEntries);
    memory.back() = '\n';
    std::string disk = "Disk:" + repeated("931GB SSD,", kEntries);
    disk.back() = '\n';

    ToolRun r = run();
    r.input = ToolRun::Input::Pipe;
    r.stallOutputAfterBytes = kBanner.size() + 100;
    r.typing = {{1, "\n\n", r.stallOutputAfterBytes, 500}};  // once the other line is waiting
    r.readOnAfterInputTakenMs = 300;
    const ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_TRUE(result.out == kBanner + memory || result.out == kBanner + disk)
        << "printed " << outline(result.out) << "\nwhere a whole line is [" << memory.size() << "] or ["
        << disk.size() << "]";
}

// The tool leaves its children as they are when it ends, and so a test
// double whose answer waits, for an event or for a while, must not outlive
// its test: it ends once the test's folder is gone, as it is at the end of
// every test.
struct Waiting {
    const char* name;
    const char* file;  // of the processor's name
    const char* text;
};
void PrintTo(const Waiting& c, std::ostream* os) { *os << c.name; }

class TestDouble : public Tool, public ::testing::WithParamInterface<Waiting> {};

TEST_P(TestDouble, EndsOnceItsTestIsOver) {
    write(GetParam().file, GetParam().text);
    write("cpu-name.state", "");  // written by the double just before it waits
    const std::string program = HWGLANCE_DOUBLE_DIR "/powershell", fixtures = "HWGLANCE_FIXTURES=" + fixtures_.string();
    const char* argv[] = {program.c_str(), "-command", "Get-WmiObject -Class Win32_Processor | Select  Name", nullptr};
    // This process's environment (an emulator's settings among it), and the folder.
    std::vector<const char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("HWGLANCE_FIXTURES=")) envp.push_back(*e);
    envp.push_back(fixtures.c_str());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp.data()));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::error_code error;
    for (int waited = 0; waited < 2000 && fs::file_size(fixtures_ / "cpu-name.state", error) == 0; ++waited)
        ::usleep(10000);
    fs::remove_all(fixtures_);
    int status = 0;
    pid_t ended = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < giveUp) ::usleep(10000);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_EQ(ended, pid) << "still running 10 s after its test's folder has gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(Cases, TestDouble,
                         ::testing::Values(Waiting{"ForAnEventThatNeverComes", "cpu-name.after", "never"},
                                           Waiting{"ForAMinute", "cpu-name.delay", "60000"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AtTheTerminal {
    const char* name;
    std::string typed;
    long long left;  // bytes left for the next program
    bool raw = false;
    // Typed before the tool starts, as in one burst with the command that
    // starts it, while the shell's line editor has the terminal: the tool
    // ends after its banner.
    bool ahead = false;
};
void PrintTo(const AtTheTerminal& c, std::ostream* os) { *os << c.name; }

class Terminal : public Tool, public ::testing::WithParamInterface<AtTheTerminal> {};

// Typed once the report is out, or before the tool starts; what the tool
// has not taken from the terminal once it has ended, the shell would read
// next.
TEST_P(Terminal, TakesTheWholeLineThatEndedTheTool) {
    const AtTheTerminal& c = GetParam();
    ToolRun r = run();
    r.input = ToolRun::Input::Terminal;
    r.rawTerminal = c.raw;
    if (c.ahead) {
        holdUntil("", "never");
        r.typedAhead = c.typed;
    } else {
        r.typing = {{4, c.typed}};
    }
    r.timeoutMs = 10000;
    const ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out), sortedLines(c.ahead ? kBanner : kBanner + kCpu + kMemory + kDisk));
    EXPECT_EQ(result.terminalInputLeft, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Terminal,
    ::testing::Values(AtTheTerminal{"AWord", "quit\r", 0}, AtTheTerminal{"OneCharacter", "x\r", 0},
                      AtTheTerminal{"TwoEnters", "\r\r", 0},
                      AtTheTerminal{"ALineTypedAfterItStays", "quit\rnext\r", 5},  // "next\n"
                      AtTheTerminal{"ALineTypedAfterTwoEntersStays", "\r\rnext\r", 5},
                      // Raw mode hands over what has been typed, with no line
                      // feed for Enter: the tool takes that and waits for no more.
                      AtTheTerminal{"InRawMode", "quit\r", 0, true},
                      AtTheTerminal{"InRawModeALineTypedAfterItStays", "quit\recho TYPED\r", 11, true},
                      // An incomplete character ends the second read only at
                      // the carriage return after it, which ends the line too.
                      AtTheTerminal{"InRawModeAfterAnIncompleteCharacter", "x\xc3\rnext\r", 5, true},
                      // The line editor's raw mode keeps Enter a carriage
                      // return, and canonical mode then hands all of it over
                      // as one line.
                      AtTheTerminal{"TypedAheadALineTypedAfterItStays", "quit\recho TYPED\r", 11, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// In raw mode each key comes as it is typed, and two that are not white
// space end the tool with no Enter: it takes the rest of their line only as
// far as it has been typed. Here keys go on coming, one every 100 ms, with
// no line end, for longer than the run may last: a tool that waited for
// more of them, even a moment each time, would read on until they stopped.
TEST_F(Tool, InRawModeTheEndWaitsForNoMoreKeys) {
    ToolRun r = run();
    r.input = ToolRun::Input::Terminal;
    r.rawTerminal = true;
    r.typing = {{4, "qu"}};
    for (int key = 0; key < 150; ++key) r.typing.push_back({4, "x", 0, 100});
    r.timeoutMs = 10000;
    const ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out), sortedLines(kBanner + kCpu + kMemory + kDisk));
}

// A job-control shell, as far as the tool meets one: the tool runs in a
// process group of its own on the shell's terminal, and a stop of that group
// (a read of the terminal from the background, or Ctrl+Z) must reach every
// thread of it, so that the shell is told the job stopped; `fg` then gives it
// the terminal and continues it, and the report comes out whole. Each child
// start is made slow, so that the stop surely lands while a worker's child is
// between its start and its exec: the tool's parent refuses close_range and
// the descriptor list, so every child closes the descriptor numbers one by
// one, up to a high limit.
struct Job {
    const char* name;
    bool background;  // `hwglance &`: its first read of the terminal stops it
    int stopSignal;
};
void PrintTo(const Job& c, std::ostream* os) { *os << c.name; }

class JobControl : public Tool, public ::testing::WithParamInterface<Job> {};

// Appends what `fd` has until `done(text)` holds; false at the deadline or at
// the end of `fd` before that.
template <typename Done>
bool readUntil(int fd, std::string& text, Done done, std::chrono::steady_clock::time_point deadline) {
    while (!done(text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR)) return false;
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The forked shell's steps; it says what it saw on `events`, one line each.
[[noreturn]] void shell(const Job& job, int terminal, int out, int events, char* const argv[], char* const envp[]) {
    auto say = [events](const std::string& line) { (void)!::write(events, line.data(), line.size()); };
    if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) < 0) {
        say("no terminal\n");
        ::_exit(1);
    }
    // As shells do: they never stop for their own terminal.
    for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP}) std::signal(sig, SIG_IGN);
    // Starts slow enough for a stop to land in one; where they cannot be
    // made slow, the stop lands less often.
    (void)testing_support::slowChildStarts();

    const pid_t tool = ::fork();
    // Every signal below goes to the tool's group: never to -1 or 1 after a
    // failed fork.
    if (tool < 0) {
        say("no fork\n");
        ::_exit(1);
    }
    if (tool == 0) {
        ::setpgid(0, 0);
        if (!job.background) ::tcsetpgrp(terminal, ::getpid());
        for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP}) std::signal(sig, SIG_DFL);
        ::dup2(terminal, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argv[0], argv, envp);
        ::_exit(127);
    }
    ::setpgid(tool, tool);
    if (!job.background) ::tcsetpgrp(terminal, tool);
    // The tool's stop, within a bound that a busy machine meets.
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const pid_t got = ::waitpid(tool, &status, WUNTRACED | WNOHANG);
        if (got == tool) break;
        if (std::chrono::steady_clock::now() >= giveUp) {
            say("never stopped\n");
            ::kill(-tool, SIGKILL);
            ::waitpid(tool, &status, 0);
            ::_exit(1);
        }
        ::usleep(5000);
    }
    if (!WIFSTOPPED(status)) {
        say("ended before it stopped\n");
        ::_exit(1);
    }
    say("stopped by " + std::to_string(WSTOPSIG(status)) + "\n");
    ::tcsetpgrp(terminal, ::getpgrp());  // the shell's prompt again
    // `fg`.
    ::tcsetpgrp(terminal, tool);
    ::kill(-tool, SIGCONT);
    say("continued\n");
    while (::waitpid(tool, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
        say("stopped again\n");
        ::kill(-tool, SIGKILL);
        ::_exit(1);
    }
    say("exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n");
    ::_exit(0);
}

// One job, from its start to its end; what went wrong, or "".
std::string runJob(const Job& job, const fs::path& fixtures) {
    int master = -1, terminal = -1;
    if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return "no pseudo-terminal";
    int out[2], events[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(events, O_CLOEXEC) != 0) return "no pipe";
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);

    std::vector<std::string> argvText{HWGLANCE_TOOL};
    std::vector<std::string> envText{"PATH=" HWGLANCE_DOUBLE_DIR, "HWGLANCE_FIXTURES=" + fixtures.string(),
                                     // A sanitized child's leak check would need the descriptor list.
                                     "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<char*> argv, envp;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::close(out[0]);
        ::close(events[0]);
        shell(job, terminal, out[1], events[1], argv.data(), envp.data());
    }
    ::close(terminal);
    ::close(out[1]);
    ::close(events[1]);
    std::string failed = pid < 0 ? "no fork" : "";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string printed, said;
    auto lines = [](std::size_t count) {
        return [count](const std::string& text) {
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
        };
    };
    if (pid > 0 && !job.background) {
        // Ctrl+Z once the banner is out, while the workers start their children.
        readUntil(out[0], printed, lines(1), deadline);
        (void)!::write(master, "\x1a", 1);
    }
    if (pid > 0) {
        readUntil(events[0], said, lines(2), deadline);
        if (said != "stopped by " + std::to_string(job.stopSignal) + "\ncontinued\n") failed = said;
    }
    if (failed.empty()) {
        readUntil(out[0], printed, lines(4), deadline);
        (void)!::write(master, "\r\r", 2);
        readUntil(events[0], said, lines(3), deadline);
        readUntil(out[0], printed, [](const std::string&) { return false; }, deadline);
        if (!said.ends_with("exit 0\n")) failed = said;
        else if (sortedLines(printed) != sortedLines(kBanner + kCpu + kMemory + kDisk)) failed = "printed " + printed;
    }
    // A run that went wrong may leave the shell waiting: the hang-up of the
    // terminal ends its session, the tool among it.
    ::close(master);
    if (!failed.empty() && pid > 1) ::kill(pid, SIGKILL);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(out[0]);
    ::close(events[0]);
    return failed;
}

// Where clone refuses a child that shares only the memory (qemu-user does),
// the tool starts its children with vfork, whose wait no stop reaches.
// ThreadSanitizer's build starts them as forks, whose wait a stop reaches,
// and its runtime follows no child in this test's memory either.
#if defined(__SANITIZE_THREAD__)
bool cloneSharesMemoryAlone() { return true; }
#else
bool cloneSharesMemoryAlone() {
    alignas(16) static unsigned char stack[16384];
    // It ends at once, by the bare system call: nothing of a sanitizer's runs in it.
    const pid_t pid = ::clone([](void*) -> int { return static_cast<int>(::syscall(SYS_exit, 0)); }, stack + sizeof stack,
                              CLONE_VM | SIGCHLD, nullptr);
    if (pid <= 0) return false;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return true;
}
#endif

// Where the start waits unstoppably, the background case never stops in its
// first run, but Ctrl+Z lands in a child's start in only about one run in
// seven: forty runs show it all but surely, in a few seconds when they pass.
// Each run forks a shell, the tool and its children: a fixed count, and no
// new run once the time meant for them has passed.
TEST_P(JobControl, StopsWholeAndTheReportCompletesAfterFg) {
    if (!cloneSharesMemoryAlone()) GTEST_SKIP() << "children start with vfork here, whose wait no stop reaches";
    constexpr int kRuns = 40;
    const auto stopStarting = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    for (int run = 0; run < kRuns && (run == 0 || std::chrono::steady_clock::now() < stopStarting); ++run) {
        const std::string failed = runJob(GetParam(), fixtures_);
        ASSERT_EQ(failed, "") << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JobControl,
                         ::testing::Values(Job{"InTheBackground", true, SIGTTIN},
                                           Job{"CtrlZDuringTheRun", false, SIGTSTP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "powershell/runner.h"
#include "support/emulation_posix.h"
#include "support/seccomp_posix.h"
#include "support/slow_start_posix.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets folders of its own and a PATH of its choosing.
class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_support::freshFolder();
        fs::create_directories(root_ / "bin");
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        setPath((root_ / "bin").string());
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        fs::remove_all(root_);
    }

    static void setPath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    // A shell script named `name` in `dir`.
    fs::path script(const std::string& body, const std::string& dir = "bin",
                    const std::string& name = "powershell") {
        fs::create_directories(root_ / dir);
        fs::path file = root_ / dir / name;
        std::ofstream(file) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }

    static ps::CommandOutput run(std::string_view cmd = "q") { return ps::PSCommandOutputNoSplit(cmd); }

    fs::path root_;
    std::string savedPath_;
};

TEST_F(Runner, NothingPrintedWithStatusZeroIsAnEmptySuccess) {
    script("exit 0");
    ps::CommandOutput out = run();
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(out.error, "");
}

TEST_F(Runner, ReturnsStandardOutputUnchangedAndTheArgumentsArriveWhole) {
    script(R"(printf '[%s][%s]\r\n\344\270\255' "$1" "$2"; echo dropped >&2)");
    ps::CommandOutput out = run("Get-WmiObject -Class Win32_Processor | select Name |measure  | select count");
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.text,
              "[-command][Get-WmiObject -Class Win32_Processor | select Name |measure  | select count]\r\n"
              "\xE4\xB8\xAD");
}

TEST_F(Runner, FailuresGiveAnEmptyTextAndAnError) {
    script("printf partial; exit 3");
    ps::CommandOutput failed = run();
    EXPECT_EQ(failed.text, "");
    EXPECT_NE(failed.error, "");

    script("printf partial; kill -9 $$");
    ps::CommandOutput killed = run();
    EXPECT_EQ(killed.text, "");
    EXPECT_NE(killed.error, "");

    // Executable, but no program that exec can start.
    std::ofstream(root_ / "bin" / "powershell", std::ios::trunc) << "\x7f" "ELF broken";
    ps::CommandOutput cannotStart = run();
    EXPECT_EQ(cannotStart.text, "");
    EXPECT_NE(cannotStart.error, "");

    fs::remove(root_ / "bin" / "powershell");
    ps::CommandOutput missing = run();
    EXPECT_EQ(missing.text, "");
    EXPECT_NE(missing.error, "");

    script("printf x");
    ::unsetenv("PATH");
    EXPECT_NE(run().error, "");
}

// A start that fails for good fails at once: a retry meant for a refusal
// that passes would make a missing or broken PowerShell hold each worker's
// line back by its whole wait. Each case runs on a thread of its own, as a
// worker does, with that thread's retries still to spend.
TEST_F(Runner, AStartThatFailsForGoodFailsAtOnce) {
    for (const char* program : {"\x7f" "ELF broken", "#!/no/such/interpreter\n"}) {
        std::ofstream(root_ / "bin" / "powershell", std::ios::trunc) << program;
        fs::permissions(root_ / "bin" / "powershell", fs::perms::owner_all);
        ps::CommandOutput out;
        std::chrono::steady_clock::duration took{};
        std::thread([&] {
            const auto start = std::chrono::steady_clock::now();
            out = run();
            took = std::chrono::steady_clock::now() - start;
        }).join();
        EXPECT_NE(out.error, "") << program;
        // The retries would take seconds; a failed exec takes a moment even
        // on a busy machine.
        EXPECT_LT(took, std::chrono::milliseconds(700)) << program;
    }
}

TEST_F(Runner, SkipsFilesThatCannotRunAndTakesTheFirstMatchInPathOrder) {
    script("echo second", "b");
    script("echo first", "a");
    fs::create_directories(root_ / "dir" / "powershell");  // a folder, not a program
    fs::create_directories(root_ / "plain");
    std::ofstream(root_ / "plain" / "powershell") << "echo not executable\n";
    setPath((root_ / "dir").string() + ":" + (root_ / "plain").string() + ":" + (root_ / "a").string() + "/:" +
            (root_ / "b").string());
    EXPECT_EQ(run().text, "first\n");
}

TEST_F(Runner, NeverRunsAProgramFromARelativePathEntry) {
    script("echo planted", "cwd");
    script("echo planted", "cwd/rel");
    script("echo real", "real");
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "cwd");
    setPath(":.:rel::" + (root_ / "real").string());
    ps::CommandOutput found = run();
    setPath(".:rel:");
    ps::CommandOutput onlyRelative = run();
    fs::current_path(before);
    EXPECT_EQ(found.text, "real\n");
    EXPECT_EQ(onlyRelative.text, "");
    EXPECT_NE(onlyRelative.error, "");
}

TEST_F(Runner, DrainsLargeOutputAndAFloodOnStandardErrorTogether) {
    // 4 MiB on standard error first would stall a child whose standard
    // error nobody reads; then 8 MB on standard output.
    script("head -c 4194304 /dev/zero >&2; yes 0123456789abcdef | head -c 8000000; head -c 65536 /dev/zero >&2");
    ps::CommandOutput out = run();
    EXPECT_EQ(out.error, "");
    ASSERT_EQ(out.text.size(), 8000000u);
    EXPECT_EQ(out.text.substr(0, 17), "0123456789abcdef\n");
    EXPECT_EQ(out.text.find_first_not_of("0123456789abcdef\n"), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs the whole address space
#else
constexpr bool kSanitized = false;
#endif

// This process's address space now, from /proc/self/statm.
rlim_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)));
}

TEST_F(Runner, AnAnswerBeyondTheMemoryLeftFailsAndStopsTheChild) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer build cannot run in a limited address space";
    if (const std::string why = testing_support::addressSpaceLimitIgnored(); !why.empty()) GTEST_SKIP() << why;
    // A runaway answer from a child that goes on when nobody reads it: the
    // call must come back all the same.
    script("trap '' PIPE; while :; do head -c 1048576 /dev/zero; done 2>/dev/null");
    rlimit saved{};
    ::getrlimit(RLIMIT_AS, &saved);
    rlimit tight = saved;
    tight.rlim_cur = addressSpace() + (128u << 20);
    ::setrlimit(RLIMIT_AS, &tight);
    ps::CommandOutput out = run();
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_EQ(out.text, "");
    EXPECT_NE(out.error, "");
}

// What the child (child_posix.cpp) prints when started with an empty
// standard input and `ignored` as the signals it keeps ignored: none
// blocked, and no descriptor beyond its three standard streams.
std::string startedWith(std::initializer_list<int> ignored) {
    unsigned long long mask = 0;
    for (int sig : ignored) mask |= 1ULL << (sig - 1);
    char lines[64];
    std::snprintf(lines, sizeof lines, "SigBlk:\t%016llx\nSigIgn:\t%016llx\n", 0ULL, mask);
    return std::string(lines) + "Fds:\t0 1 2\n";
}

// Opens /dev/null at a number above `from`, without close-on-exec, as a
// parent may leave one open in the tool.
int inheritableDescriptor(int from) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int fd = ::fcntl(null, F_DUPFD, from);
    ::close(null);
    return fd;
}

TEST_F(Runner, ChildKeepsTheIgnoredSignalsAndGetsOnlyItsStandardStreams) {
    if (const std::string why = testing_support::ignoredSignalsHidden(HWGLANCE_CHILD); !why.empty())
        GTEST_SKIP() << why;
    // The test, like the tool under `nohup` and with its own SIGPIPE
    // ignored, ignores SIGHUP, SIGPIPE and SIGXFSZ: the child keeps SIGHUP
    // ignored and gets the other two at their default. Nor may it inherit a
    // blocked signal, the stray descriptor, or a pipe of another child
    // started at the same time from another thread.
    fs::create_symlink(HWGLANCE_CHILD, root_ / "bin" / "powershell");
    struct sigaction ignore {}, saved[3];
    ignore.sa_handler = SIG_IGN;
    const int ignored[3] = {SIGHUP, SIGPIPE, SIGXFSZ};
    for (int i = 0; i < 3; ++i) ::sigaction(ignored[i], &ignore, &saved[i]);
    const int stray = inheritableDescriptor(100);
    ASSERT_GE(stray, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([] {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, SIGUSR2);
            ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
            for (int i = 0; i < 15; ++i) {
                ps::CommandOutput out = run();
                EXPECT_EQ(out.error, "");
                EXPECT_EQ(out.text, startedWith({SIGHUP}));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ::close(stray);
    for (int i = 0; i < 3; ++i) ::sigaction(ignored[i], &saved[i], nullptr);
}

// Runs `body` in a child process of this test and hands back the text it
// returns, so that what it changes for good (the user, a limit, a seccomp
// filter) goes with that child. Only the text, as the child's test
// assertions would reach no one.
template <typename Body>
std::string inChildProcess(Body body) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        std::string text;
        try {
            text = body();
        } catch (...) {
            text = "the test child threw";
        }
        (void)!::write(ends[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return "fork failed";
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " [the test child ended badly]";
    return text;
}

// Where the address space left has no room for a stack of the child's
// own, the child starts all the same, on the thread's stack. The thread
// that starts it has never started one before (a thread keeps its
// children's stack), and takes what its heap needs for a run before the
// limit is set.
TEST_F(Runner, AChildWithNoRoomForItsStackStillStarts) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer build cannot run in a limited address space";
    if (const std::string why = testing_support::addressSpaceLimitIgnored(); !why.empty()) GTEST_SKIP() << why;
    fs::create_symlink(HWGLANCE_CHILD, root_ / "bin" / "powershell");
    const std::string report = inChildProcess([]() -> std::string {
        std::latch ready(1), go(1);
        std::string result;
        std::thread starter([&] {
            (void)std::vector<char>(std::size_t{1} << 16);
            ready.count_down();
            go.wait();
            const ps::CommandOutput out = run();
            result = out.error.empty() ? out.text : out.error;
        });
        ready.wait();
        rlimit tight{};
        ::getrlimit(RLIMIT_AS, &tight);
        tight.rlim_cur = addressSpace() + (64u << 10);
        std::string unfit;
        void* room = MAP_FAILED;
        if (::setrlimit(RLIMIT_AS, &tight) != 0) unfit = "no limit set";
        else if ((room = ::mmap(nullptr, 256u << 10, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) != MAP_FAILED)
            unfit = "the limit left room for a child's stack";
        go.count_down();
        starter.join();
        if (room != MAP_FAILED) ::munmap(room, 256u << 10);
        return unfit.empty() ? result : unfit;
    });
    EXPECT_EQ(report, startedWith({}));
}

// The "Threads:" figure of this process's status.
long threadsNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) return std::stol(line.substr(8));
    return -1;
}

// In a test's child process: the children it starts, where they are built
// with the sanitizers, check for no leaks at their exit. That check needs
// what some tests take away (a task of its own, the list of its threads).
void noLeakCheckInChildren() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
}

// Copies the test child where any user may run it, whatever folder (a home
// of mode 700, say) and umask the build has.
void childForAnyUser(const fs::path& root) {
    fs::copy_file(HWGLANCE_CHILD, root / "bin" / "powershell");
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& path : {root, root / "bin", root / "bin" / "powershell"}) fs::permissions(path, open);
}

// In a test's child process: becomes a user of the test's own (a uid no
// account has, from this process's id), as RLIMIT_NPROC does not bind
// root, so that no process of another test or user counts against its
// limit. "" or why not.
std::string becomeAUserOfItsOwn() {
    const uid_t user = 3000000000u + static_cast<uid_t>(::getpid());
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
        return std::string("skip: RLIMIT_NPROC does not bind this user, and it cannot become another (") +
               std::strerror(errno) + ")";
    return "";
}

// What the child start's retries give the user: a start refused for want of
// a process for over a second (a slow machine's other processes ending, say)
// still runs, in each of three workers that meet it at once, as the tool's
// may: each has a budget of its own, which the others' waits leave whole.
// The limit leaves no room for a child until this test raises it.
TEST_F(Runner, AStartRefusedForOverASecondStillRunsInEachWorker) {
    if (const std::string why = testing_support::processHasAThreadOfItsOwn(); !why.empty()) GTEST_SKIP() << why;
    childForAnyUser(root_);
    const std::string report = inChildProcess([]() -> std::string {
        if (std::string refused = becomeAUserOfItsOwn(); !refused.empty()) return refused;
        noLeakCheckInChildren();
        rlimit saved{};
        ::getrlimit(RLIMIT_NPROC, &saved);
        constexpr int kWorkers = 3;
        std::latch ready(kWorkers), go(1);
        std::string failed[kWorkers];
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                ready.count_down();
                go.wait();
                const ps::CommandOutput out = run();
                failed[w] = out.error.empty() ? (out.text == startedWith({}) ? "" : "[" + out.text + "]")
                                              : "[" + out.error + "]";
            });
        }
        ready.wait();
        const rlimit none{static_cast<rlim_t>(threadsNow()), saved.rlim_max};
        const bool limited = ::setrlimit(RLIMIT_NPROC, &none) == 0;
        go.count_down();
        if (limited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1300));
            ::setrlimit(RLIMIT_NPROC, &saved);
        }
        for (auto& worker : workers) worker.join();
        if (!limited) return "no limit set";
        std::string all;
        for (const std::string& one : failed) all += one;
        return all;
    });
    if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
}

// A child start refused with EAGAIN because the user may have no more processes
// for the moment: three threads, as the tool's workers, start their
// children while only one child at a time fits under RLIMIT_NPROC. Each
// start that finds no room must wait for the others' children to end.
TEST_F(Runner, AStartRefusedForWantOfAProcessIsTriedAgain) {
    if (const std::string why = testing_support::processHasAThreadOfItsOwn(); !why.empty()) GTEST_SKIP() << why;
    childForAnyUser(root_);
    const std::string report = inChildProcess([]() -> std::string {
        if (std::string refused = becomeAUserOfItsOwn(); !refused.empty()) return refused;
        // A sanitized child checks for leaks at its exit from a task of its
        // own, for which the limit leaves no room.
        noLeakCheckInChildren();
        constexpr int kThreads = 3, kCalls = 2;
        std::latch ready(kThreads), go(1);
        std::string failures[kThreads];
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.count_down();
                go.wait();
                for (int i = 0; i < kCalls; ++i) {
                    const ps::CommandOutput out = run("sleep 20");
                    if (!out.error.empty()) failures[t] += "[" + out.error + "]";
                    else if (out.text != startedWith({})) failures[t] += "[" + out.text + "]";
                }
            });
        }
        ready.wait();
        // Room for one child beside this process's own threads.
        const long threads_ = threadsNow();
        const rlimit oneChild{static_cast<rlim_t>(threads_ + 1), static_cast<rlim_t>(threads_ + 1)};
        if (threads_ < kThreads + 1 || ::setrlimit(RLIMIT_NPROC, &oneChild) != 0) {
            go.count_down();
            for (auto& thread : threads) thread.join();
            return "no limit set";
        }
        go.count_down();
        for (auto& thread : threads) thread.join();
        std::string all;
        for (const std::string& failed : failures) all += failed;
        return all;
    });
    if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
}

// A kernel without close_range (Linux before 5.9), or a seccomp filter that
// refuses it, here made with one that makes the listed system calls fail
// with ENOSYS; without getdents64 too, no descriptor list can be read.
enum class Lowered {
    None,
    Soft,         // the soft RLIMIT_NOFILE lowered below descriptors the parent holds
    SoftAndHard,  // both, as `ulimit -n 512` does
};
struct Refused {
    const char* name;
    std::vector<unsigned> calls;
    Lowered lowered = Lowered::None;
    int highest = 1000;  // with a limit lowered: the parent's highest descriptor, beside one at 900
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class OlderKernel : public Runner, public ::testing::WithParamInterface<Refused> {};

std::string refuse(const std::vector<unsigned>& calls) {
    const std::string why = testing_support::refuseSystemCalls(calls);
    return why.empty() ? why : "skip: " + why;
}

TEST_P(OlderKernel, ChildGetsOnlyItsStandardStreams) {
    fs::create_symlink(HWGLANCE_CHILD, root_ / "bin" / "powershell");
    const std::string report = inChildProcess([]() -> std::string {
        const Refused& c = GetParam();
        if (inheritableDescriptor(7) < 0 || inheritableDescriptor(300) < 0) return "no descriptor to leave open";
        if (c.lowered != Lowered::None) {
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = std::max<rlim_t>(limit.rlim_max, static_cast<rlim_t>(c.highest) + 1);
            limit.rlim_max = limit.rlim_cur;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || inheritableDescriptor(900) < 0 ||
                inheritableDescriptor(c.highest) < 0)
                return "skip: no descriptor can be opened at " + std::to_string(c.highest);
            limit.rlim_cur = 512;
            if (c.lowered == Lowered::SoftAndHard) limit.rlim_max = 512;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "no limit lowered";
        }
        if (std::string refused = refuse(c.calls); !refused.empty()) return refused;
        // A sanitized child's leak check lists its threads with getdents64.
        noLeakCheckInChildren();
        const ps::CommandOutput out = run();
        return out.error.empty() ? out.text : out.error;
    });
    if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, startedWith({}));
}

// Set by the handler below where it runs in another process than the
// test's own: in a child that shares the test's memory before its exec.
volatile std::sig_atomic_t gHandlerRanInAChild = 0;
pid_t gTestProcess = 0;
void noteWhereItRan(int) {
    if (::getpid() != gTestProcess) gHandlerRanInAChild = 1;
}

// A signal the tool handles reaches a child while it is between its start
// and its exec: there it must find the default, never the tool's handler
// running in the tool's memory. Each start is made slow (the descriptor
// numbers closed one by one, up to a high limit) while the signal comes
// again and again.
TEST_F(Runner, ASignalTheToolHandlesIsAtItsDefaultInTheChild) {
    fs::create_symlink(HWGLANCE_CHILD, root_ / "bin" / "powershell");
    const std::string report = inChildProcess([]() -> std::string {
        // The signals go to this process's own group, never further.
        if (::setpgid(0, 0) != 0 || ::getpgrp() != ::getpid() || ::getpgrp() <= 1)
            return "skip: no process group of its own";
        const pid_t group = ::getpgrp();
        gTestProcess = ::getpid();
        struct sigaction handler {};
        handler.sa_handler = noteWhereItRan;
        ::sigaction(SIGUSR1, &handler, nullptr);
        ps::prepare();
        if (std::string refused = testing_support::slowChildStarts(); !refused.empty()) return "skip: " + refused;
        noLeakCheckInChildren();
        std::atomic<bool> done{false};
        std::thread starter([&done] {
            for (int i = 0; i < 5; ++i) (void)run();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int sent = 0; !done && sent < 200000 && std::chrono::steady_clock::now() < deadline; ++sent) {
            ::kill(-group, SIGUSR1);
            ::usleep(100);
        }
        starter.join();
        return gHandlerRanInAChild ? "a handler of the tool's ran in its child" : "";
    });
    if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
}

// select, by which the child tells the size of its descriptor table.
std::vector<unsigned> selectCalls() {
    std::vector<unsigned> calls{__NR_pselect6};
#ifdef __NR_select
    calls.push_back(__NR_select);
#endif
#ifdef __NR__newselect
    calls.push_back(__NR__newselect);
#endif
#ifdef __NR_pselect6_time64
    calls.push_back(__NR_pselect6_time64);
#endif
    return calls;
}

std::vector<unsigned> closeRangeDescriptorListAnd(std::vector<unsigned> more) {
    more.insert(more.end(), {__NR_close_range, __NR_getdents64});
    return more;
}

INSTANTIATE_TEST_SUITE_P(
    Without, OlderKernel,
    ::testing::Values(
        Refused{"CloseRange", {__NR_close_range}},
        Refused{"CloseRangeOrDescriptorList", closeRangeDescriptorListAnd({})},
        Refused{"CloseRangeOrDescriptorListUnderALoweredSoftLimit", closeRangeDescriptorListAnd({}), Lowered::Soft},
        Refused{"CloseRangeOrDescriptorListUnderALoweredHardLimit", closeRangeDescriptorListAnd({}),
                Lowered::SoftAndHard},
        // The table's size cannot be told: every number up to 1 Mi is looked at.
        Refused{"CloseRangeDescriptorListOrSelectUnderALoweredHardLimit", closeRangeDescriptorListAnd(selectCalls()),
                Lowered::SoftAndHard},
        Refused{"CloseRangeOrDescriptorListWithATableTooLargeToTell", closeRangeDescriptorListAnd({}),
                Lowered::SoftAndHard, 100000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

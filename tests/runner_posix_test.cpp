#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "powershell/runner.h"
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

// The mask of a "SigIgn:" or "SigBlk:" line of /proc/<pid>/status.
std::uint64_t signalMask(const std::string& status, const std::string& key) {
    const std::size_t at = status.find(key + ":\t");
    return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + key.size() + 2, 16), nullptr, 16);
}

// The "N -> pipe:[...]" entries of an `ls -l /proc/self/fd` listing, other
// than standard output and standard error.
std::vector<std::pair<int, std::string>> otherPipes(const std::string& listing) {
    std::vector<std::pair<int, std::string>> pipes;
    for (std::size_t at = 0; (at = listing.find(" -> pipe:", at)) != std::string::npos; ++at) {
        const std::size_t numberStart = listing.rfind(' ', at - 1) + 1;
        const int fd = std::stoi(listing.substr(numberStart, at - numberStart));
        const std::size_t lineEnd = listing.find('\n', at);
        if (fd != 1 && fd != 2) pipes.emplace_back(fd, listing.substr(at + 4, lineEnd - at - 4));
    }
    return pipes;
}

TEST_F(Runner, ChildStartsWithEmptyInputDefaultSignalsAndNoOtherPipes) {
    // The tool ignores SIGPIPE; the child must not inherit that, nor a
    // blocked signal, nor any pipe of another child started at the same
    // time from another thread.
    fs::create_symlink(HWGLANCE_CHILD, root_ / "bin" / "powershell");
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 15; ++i) {
                ps::CommandOutput out = run();
                EXPECT_EQ(out.error, "");
                EXPECT_EQ(signalMask(out.text, "SigIgn"), 0u) << out.text;
                EXPECT_EQ(signalMask(out.text, "SigBlk"), 0u) << out.text;
                // A pipe beside its own two can only be one this test
                // process itself was given without close-on-exec.
                for (const auto& [fd, target] : otherPipes(out.text)) {
                    std::error_code ec;
                    EXPECT_EQ(fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string(), target)
                        << "leaked pipe on fd " << fd;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::signal(SIGPIPE, SIG_DFL);
}

}  // namespace

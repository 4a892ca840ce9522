// The Windows runner against a real child (child_windows.cpp): how the
// query reaches it, how the program is found, failures, the calls the
// system refuses for the moment, the job of the children, and three calls
// at once.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "hardware/cpu_parse.h"
#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"
#include "powershell/process_windows.h"
#include "powershell/runner.h"
#include "powershell/runner_windows_internal.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// An allocation failure on demand, on the thread that asks for it: the
// allocation after `allocationsLeft` more fails.
thread_local long allocationsLeft = -1;  // below 0: none fails
thread_local bool allocationFailed = false;

}  // namespace

void* operator new(std::size_t size) {
    if (allocationsLeft == 0) {
        allocationsLeft = -1;
        allocationFailed = true;
        throw std::bad_alloc();
    }
    if (allocationsLeft > 0) --allocationsLeft;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The library's own operator delete frees with std::free, as it allocates.

namespace {

const fs::path kChild = HWGLANCE_CHILD;  // beside this test program

std::wstring environmentValue(const wchar_t* name, bool& set) {
    wchar_t buffer[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
    set = n > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    return std::wstring(buffer, n);
}

// Removes `folder` once no process holds it; false when one still does
// after half a minute.
bool removeOnceReleased(const fs::path& folder) {
    for (int i = 0; i < 1500; ++i) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!ec) return true;
        ::Sleep(20);
    }
    return false;
}

// Each test gets a folder of its own and a PATH of its choosing.
class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_support::freshFolder();
        savedPath_ = environmentValue(L"PATH", pathWasSet_);
        savedPathext_ = environmentValue(L"PATHEXT", pathextWasSet_);
        setPath(folderWithChild("bin"));
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"PATH", pathWasSet_ ? savedPath_.c_str() : nullptr);
        ::SetEnvironmentVariableW(L"PATHEXT", pathextWasSet_ ? savedPathext_.c_str() : nullptr);
        fs::remove_all(root_);
    }

    static void setPath(const std::wstring& path) { ::SetEnvironmentVariableW(L"PATH", path.c_str()); }

    // A folder below the test's own that holds a copy of the child, named
    // as the runner looks for it.
    std::wstring folderWithChild(const std::string& name) {
        fs::create_directories(root_ / name);
        fs::copy_file(kChild, root_ / name / "powershell.exe", fs::copy_options::overwrite_existing);
        return (root_ / name).wstring();
    }

    static ps::CommandOutput run(std::string_view cmd) { return ps::PSCommandOutputNoSplit(cmd); }

    fs::path root_;
    std::wstring savedPath_, savedPathext_;
    bool pathWasSet_ = false, pathextWasSet_ = false;
};

TEST_F(Runner, EveryTextArrivesAsOneUnchangedArgument) {
    const std::string cases[] = {
        std::string(hw::kCpuNameQuery),
        std::string(hw::kCpuCountQuery),
        std::string(hw::kCpuCoresQuery),
        std::string(hw::kCpuLogicalProcessorsQuery),
        std::string(hw::kMemoryQuery),
        std::string(hw::kDiskQuery),
        "",
        " ",
        "a\tb",
        "\"",
        "say \"hi\"",
        "\"\"",
        "a\\b\\\\c",
        "a\\\"b",
        "a\\\\\"b",
        "end\\",
        "end\\\\",
        "\\\\server\\share\\",
        "|",
        "a|b & c ^ %PATH% < >",
        "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80",
    };
    for (const std::string& text : cases) {
        ps::CommandOutput out = run(text);
        EXPECT_EQ(out.error, "") << "[" << text << "]";
        EXPECT_EQ(out.text, std::string("-command") + '\0' + text + '\0') << "[" << text << "]";
    }
}

TEST_F(Runner, ReturnsStandardOutputWhileAFloodOnStandardErrorIsDrained) {
    ps::CommandOutput out = run("flood");
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.text.size(), std::size_t{8} << 20);
    EXPECT_EQ(out.text.find_first_not_of('o'), std::string::npos);
}

TEST_F(Runner, FailuresGiveAnEmptyTextAndAnError) {
    ps::CommandOutput failed = run("exit 3");
    EXPECT_EQ(failed.text, "");
    EXPECT_NE(failed.error.find("3"), std::string::npos) << failed.error;

    fs::create_directories(root_ / "empty");
    setPath((root_ / "empty").wstring());
    ps::CommandOutput missing = run("x");
    EXPECT_EQ(missing.text, "");
    EXPECT_NE(missing.error, "");

    // A file that exists but is no program: the start fails with the
    // system's message.
    fs::create_directories(root_ / "broken");
    std::ofstream(root_ / "broken" / "powershell.exe") << "not a program";
    setPath((root_ / "broken").wstring());
    ps::CommandOutput broken = run("x");
    EXPECT_EQ(broken.text, "");
    EXPECT_NE(broken.error.find("powershell.exe: "), std::string::npos) << broken.error;

    ::SetEnvironmentVariableW(L"PATH", nullptr);
    EXPECT_NE(run("x").error, "");
}

TEST_F(Runner, TakesTheFirstProgramInPathOrderAndOnlyFromAbsoluteFolders) {
    const std::wstring first = folderWithChild("first");
    const std::wstring second = folderWithChild("second");
    fs::create_directories(root_ / "folder" / "powershell.exe");  // a folder, not a program
    // Scripts come first: a batch file would run through cmd.exe, which
    // reinterprets the query ("|" and all), and CreateProcessW refuses the
    // others. They are passed over, though PATHEXT names them.
    fs::create_directories(root_ / "scripts");
    std::ofstream(root_ / "scripts" / "powershell.bat") << "@echo batch\r\n";
    std::ofstream(root_ / "scripts" / "powershell.vbs") << "WScript.Echo \"vbs\"\r\n";
    std::ofstream(root_ / "scripts" / "powershell.js") << "WScript.Echo(\"js\");\r\n";
    ::SetEnvironmentVariableW(L"PATHEXT", L".vbs;.js;.bat;.cmd;.com;.exe");
    setPath((root_ / "folder").wstring() + L";" + (root_ / "scripts").wstring() + L";\"" + first + L"\";" + second);
    EXPECT_EQ(run("where").text, fs::path(first + L"\\powershell.exe").string());

    // A semicolon between quotes is part of the folder's name.
    const std::wstring semicolon = folderWithChild("semi;colon");
    setPath(L"\"" + semicolon + L"\";" + second);
    EXPECT_EQ(run("where").text, fs::path(semicolon + L"\\powershell.exe").string());

    // Relative and empty entries name no folder; the working directory and
    // this program's own folder (both hold the child) are never searched.
    const std::wstring cwd = folderWithChild("cwd");
    folderWithChild("cwd/rel");
    const fs::path before = fs::current_path();
    fs::current_path(cwd);
    setPath(L".;rel;;\\" + fs::path(cwd).relative_path().wstring() + L";" + second);
    ps::CommandOutput found = run("where");
    setPath(L".;rel;;");
    ps::CommandOutput onlyRelative = run("where");
    fs::current_path(before);
    EXPECT_EQ(found.text, fs::path(second + L"\\powershell.exe").string());
    EXPECT_EQ(onlyRelative.text, "");
    EXPECT_NE(onlyRelative.error, "");
    // The runner starts the child without a console window, so a console
    // host (conhost.exe) starts beside it. The host takes the child's
    // current directory, this folder, and ends a moment after the child:
    // until then the folder cannot be removed (Wine 10 and Windows alike).
    EXPECT_TRUE(removeOnceReleased(cwd)) << "a process still holds " << fs::path(cwd);
}

// Whichever allocation fails (converting the command, looking up the
// program, starting it, the thread for standard error, collecting the
// answer), the call fails with the empty text and an error, and returns.
TEST_F(Runner, AFailedAllocationFailsTheCallAlone) {
    const std::string text(40, 'x');  // an answer too long for a string's own buffer
    for (long allowed = 0;; ++allowed) {
        ps::CommandOutput out;
        allocationFailed = false;
        allocationsLeft = allowed;
        EXPECT_NO_THROW(out = run(text)) << "allocation " << allowed;
        allocationsLeft = -1;
        if (!allocationFailed) {
            EXPECT_EQ(out.error, "");
            EXPECT_EQ(out.text, "-command" + std::string(1, '\0') + text + '\0');
            EXPECT_GT(allowed, 5) << "allocations too few to have been counted";
            break;
        }
        EXPECT_EQ(out.text, "") << "allocation " << allowed;
        EXPECT_NE(out.error, "") << "allocation " << allowed;
    }
}

// Each call's child gets only its own pipe ends. Two threads keep making
// quick calls while a slow child is started: had it inherited the pipe end
// of a quick call in flight, that call would wait for the slow child.
TEST_F(Runner, CallsAtOnceEachEndWithTheirOwnChild) {
    std::atomic<bool> stop{false};
    std::atomic<int> done[2] = {0, 0};
    std::atomic<int> failed{0};
    std::vector<std::thread> loops;
    for (std::atomic<int>& count : done)
        loops.emplace_back([&] {
            while (!stop) {
                if (run("quick").text != std::string("-command\0quick\0", 15)) ++failed;
                ++count;
            }
        });
    auto waitFor = [](auto condition) {  // a guard against a hang, not a speed check
        for (int i = 0; i < 3000 && !condition(); ++i) ::Sleep(10);
        return condition();
    };
    EXPECT_TRUE(waitFor([&] { return done[0] > 0 && done[1] > 0; }));

    ps::CommandOutput slow;
    std::thread slowCall([&] { slow = run("hold " + root_.string()); });
    EXPECT_TRUE(waitFor([&] { return fs::exists(root_ / "started"); }));
    const int before[2] = {done[0], done[1]};
    const bool quickGoOn = waitFor([&] { return done[0] >= before[0] + 2 && done[1] >= before[1] + 2; });
    stop = true;
    std::ofstream(root_ / "release") << "";
    for (std::thread& t : loops) t.join();
    slowCall.join();

    EXPECT_TRUE(quickGoOn) << "a quick call waited for the slow child";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(slow.text, "held");
    EXPECT_EQ(slow.error, "");
}

// The calls of a query refused as the system refuses them for the moment:
// the first `refusals` calls of one kind fail with `code` (all of them,
// below 0), then they go through to the system.
enum class Call { Pipe, Thread, Start };
struct Refusing {
    Call call = Call::Start;
    DWORD code = 0;
    int refusals = 0;  // left to refuse
    int made = 0;      // calls of that kind, refused or not
};
Refusing refusing;

bool refuse(Call call) {
    if (refusing.call != call) return false;
    ++refusing.made;
    if (refusing.refusals == 0) return false;
    if (refusing.refusals > 0) --refusing.refusals;
    ::SetLastError(refusing.code);
    return true;
}

BOOL WINAPI refusablePipe(PHANDLE read, PHANDLE write, LPSECURITY_ATTRIBUTES attributes, DWORD size) {
    return refuse(Call::Pipe) ? FALSE : ::CreatePipe(read, write, attributes, size);
}
HANDLE WINAPI refusableThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                              void* parameter, DWORD flags, LPDWORD id) {
    return refuse(Call::Thread) ? nullptr : ::CreateThread(attributes, stack, start, parameter, flags, id);
}
ps::win::Started refusableStart(const std::wstring& file, std::wstring commandLine, HANDLE in, HANDLE out,
                                HANDLE err, HANDLE job) {
    if (refuse(Call::Start)) return {{}, "refused: " + ps::win::systemMessage(refusing.code), refusing.code};
    return ps::win::startProcess(file, std::move(commandLine), in, out, err, job);
}

// The runner's calls refused through its seam while a test runs.
class Refused : public Runner {
protected:
    void SetUp() override {
        Runner::SetUp();
        ps::win::queryCalls = {refusablePipe, refusableThread, refusableStart};
    }
    void TearDown() override {
        ps::win::queryCalls = {};
        refusing = {};
        Runner::TearDown();
    }
    // On a thread of its own, as a worker asks, with that thread's whole
    // budget of retries to spend.
    static ps::CommandOutput runOnAThreadOfItsOwn(std::string_view cmd) {
        ps::CommandOutput out;
        std::thread([&] { out = run(cmd); }).join();
        return out;
    }
};

struct Refusal {
    const char* name;
    Call call;
    DWORD code;
    bool passes;  // whether the runner takes it for a refusal for the moment
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class ARefusal : public Refused, public ::testing::WithParamInterface<Refusal> {};

// A refusal for the moment is tried again until the call goes through, and
// the answer comes; any other fails the call at the first refusal, without
// a wait.
TEST_P(ARefusal, IsTriedAgainOnlyWhereItPasses) {
    const Refusal& r = GetParam();
    refusing = {r.call, r.code, 3};
    const ps::CommandOutput out = runOnAThreadOfItsOwn("quick");
    if (r.passes) {
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.text, std::string("-command\0quick\0", 15));
        EXPECT_EQ(refusing.refusals, 0);
    } else {
        EXPECT_EQ(out.text, "");
        EXPECT_NE(out.error.find("(" + std::to_string(r.code) + ")"), std::string::npos) << out.error;
        EXPECT_EQ(refusing.made, 1) << "tried again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ARefusal,
    ::testing::Values(
        // A new process that died in its own start-up (Wine, under load).
        Refusal{"StartInternalError", Call::Start, ERROR_INTERNAL_ERROR, true},
        // A job's limit on its processes.
        Refusal{"StartNotEnoughQuota", Call::Start, ERROR_NOT_ENOUGH_QUOTA, true},
        Refusal{"StartCommitmentLimit", Call::Start, ERROR_COMMITMENT_LIMIT, true},
        // The desktop heap.
        Refusal{"StartNoSystemResources", Call::Start, ERROR_NO_SYSTEM_RESOURCES, true},
        Refusal{"StartNotEnoughMemory", Call::Start, ERROR_NOT_ENOUGH_MEMORY, true},
        Refusal{"PipeNoSystemResources", Call::Pipe, ERROR_NO_SYSTEM_RESOURCES, true},
        Refusal{"ThreadNotEnoughMemory", Call::Thread, ERROR_NOT_ENOUGH_MEMORY, true},
        // No wait makes these pass: a file that is no program, a policy.
        Refusal{"StartBadExeFormat", Call::Start, ERROR_BAD_EXE_FORMAT, false},
        Refusal{"StartAccessDenied", Call::Start, ERROR_ACCESS_DENIED, false},
        Refusal{"PipeAccessDenied", Call::Pipe, ERROR_ACCESS_DENIED, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A start that never goes through costs one budget per thread, not one per
// call: the worker's next question fails at its first refusal, and so its
// line shows its label within a few seconds, while another worker still
// has its own budget.
TEST_F(Refused, AStartRefusedForGoodSpendsTheThreadsBudgetOnce) {
    refusing = {Call::Start, ERROR_NOT_ENOUGH_QUOTA, -1};
    ps::CommandOutput first, second;
    int madeFirst = 0;
    std::thread([&] {
        first = run("quick");
        madeFirst = refusing.made;
        second = run("quick");
    }).join();
    const int madeSecond = refusing.made - madeFirst;
    EXPECT_NE(first.error, "");
    EXPECT_NE(second.error, "");
    EXPECT_GT(madeFirst, 5) << "too few tries for waits that double up to a budget";
    EXPECT_EQ(madeSecond, 1) << "the thread's budget was spent";

    refusing = {Call::Start, ERROR_NOT_ENOUGH_QUOTA, 3};
    EXPECT_EQ(runOnAThreadOfItsOwn("quick").error, "") << "another thread's budget is its own";
}

// A handle to `job` that may look at it but not add to it: a child's join
// fails, as it does where a parent's job admits no job inside it.
ps::win::Handle jobThatRefusesChildren(HANDLE job) {
    HANDLE queryOnly = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), job, ::GetCurrentProcess(), &queryOnly, JOB_OBJECT_QUERY, FALSE, 0);
    return ps::win::Handle(queryOnly);
}

// A child started for a job belongs to it, and runs; where it cannot join,
// it runs all the same, outside.
TEST_F(Runner, AChildJoinsItsJobOrRunsWithoutIt) {
    const ps::win::Handle job(::CreateJobObjectW(nullptr, nullptr));
    ASSERT_NE(job.h, nullptr);
    const ps::win::Handle readOnly = jobThatRefusesChildren(job.h);
    ASSERT_NE(readOnly.h, nullptr);
    const std::wstring file = (root_ / "bin" / "powershell.exe").wstring();
    for (const bool joins : {true, false}) {
        SCOPED_TRACE(joins ? "joins" : "cannot join");
        ps::win::Handle outRead, outWrite;
        ASSERT_TRUE(::CreatePipe(&outRead.h, &outWrite.h, nullptr, 0));
        ps::win::Started started = ps::win::startProcess(file, L"powershell -command quick", nullptr, outWrite.h,
                                                         nullptr, joins ? job.h : readOnly.h);
        outWrite.reset();
        ASSERT_EQ(started.error, "");
        BOOL inJob = !joins;
        EXPECT_TRUE(::IsProcessInJob(started.process.h, job.h, &inJob));
        EXPECT_EQ(inJob != FALSE, joins);
        // The child ends by itself: it was let run.
        const bool ended = ::WaitForSingleObject(started.process.h, 30000) == WAIT_OBJECT_0;
        if (!ended) ::TerminateProcess(started.process.h, 1);
        EXPECT_TRUE(ended) << "still suspended";
        char answer[64];
        DWORD n = 0;
        EXPECT_TRUE(::ReadFile(outRead.h, answer, sizeof answer, &n, nullptr));
        EXPECT_EQ(std::string(answer, n), std::string("-command\0quick\0", 15));
    }
}

}  // namespace

// Windows only: the tool with nothing but Wine's own powershell.exe, and
// what the end of the tool leaves behind.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "support/launch.h"
#include "support/start_windows.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
namespace win = testing_support::win;

namespace {

const std::string kBanner = "查看硬件(CPU、内存、硬盘)小工具     -- made in Varnello(2022年3月26日)\n";

bool underWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine's powershell.exe is a stub that prints nothing and succeeds.
TEST(WineStub, AnEmptyAnswerGivesTheLabelsAlone) {
    if (!underWine()) GTEST_SKIP() << "runs the real PowerShell outside Wine";
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::wstring stubDir = std::wstring(system, n) + L"\\WindowsPowerShell\\v1.0";
    ASSERT_NE(::GetFileAttributesW((stubDir + L"\\powershell.exe").c_str()), INVALID_FILE_ATTRIBUTES);

    testing_support::ToolRun run;
    run.program = HWGLANCE_TOOL;
    run.pathDirs = {std::string(stubDir.begin(), stubDir.end())};  // ASCII
    run.input = testing_support::ToolRun::Input::Pipe;
    run.typing = {{4, "\n\n"}};
    const testing_support::ToolResult result = testing_support::runTool(run);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(result.out.starts_with(kBanner)) << result.out;
    std::string lines = result.out.substr(kBanner.size());
    for (const char* line : {"CPU:\n", "Memory:\n", "Disk:\n"}) {
        const std::size_t at = lines.find(line);
        ASSERT_NE(at, std::string::npos) << result.out;
        lines.erase(at, std::string(line).size());
    }
    EXPECT_EQ(lines, "");
}

win::Handle openNul(DWORD access) {
    return win::Handle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The tool's ends, each run with a folder of fixtures of its own (empty:
// every answer is empty).
class TheEnd : public ::testing::Test {
protected:
    void SetUp() override { fixtures_ = testing_support::freshFolder(); }
    void TearDown() override { fs::remove_all(fixtures_); }

    win::StartedTool start(HANDLE in, HANDLE out, HANDLE err) const {
        return win::startTool(HWGLANCE_TOOL, {}, {HWGLANCE_DOUBLE_DIR}, fixtures_.string(), in, out, err);
    }
    void write(const std::string& file, const std::string& text) const {
        std::ofstream(fixtures_ / file, std::ios::binary) << text;
    }
    // The tool's exit status once it has ended, within 10 s, or none: it is
    // ended then. Its children go with it either way.
    static std::optional<DWORD> statusWithin10s(const win::StartedTool& tool) {
        const bool ended = ::WaitForSingleObject(tool.process.h, 10000) == WAIT_OBJECT_0;
        DWORD status = 0;
        if (!ended) ::TerminateProcess(tool.process.h, 1);
        else ::GetExitCodeProcess(tool.process.h, &status);
        win::endChildrenOf(tool.process.h);
        return ended ? std::optional<DWORD>(status) : std::nullopt;
    }

    fs::path fixtures_;
};

// With its input at its end the tool ends while its workers start their
// first children. A child whose start the end cut off would stay suspended
// for ever; one run in two or three did so, hence many runs.
TEST_F(TheEnd, LeavesNoChildHalfStarted) {
    const win::Handle in = openNul(GENERIC_READ);
    const win::Handle out = openNul(GENERIC_WRITE);
    ASSERT_NE(in.h, nullptr);
    ASSERT_NE(out.h, nullptr);
    constexpr int kRuns = 30;
    int children = 0;
    int suspended = 0;
    for (int run = 0; run < kRuns; ++run) {
        const win::StartedTool tool = start(in.h, out.h, out.h);
        ASSERT_EQ(tool.error, "");
        ASSERT_EQ(::WaitForSingleObject(tool.process.h, 20000), WAIT_OBJECT_0) << "the tool did not end";
        for (const win::Handle& child : win::childrenOf(tool.process.h)) {
            ++children;
            if (win::heldSuspended(child.h)) ++suspended;
        }
        win::endChildrenOf(tool.process.h);
    }
    EXPECT_EQ(suspended, 0) << "of " << children << " children left running by " << kRuns << " runs";
}

bool isPowerShell(HANDLE process) {
    wchar_t name[MAX_PATH];
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameW(process, 0, name, &size)) return false;
    const std::wstring_view path(name, size);
    return path.size() >= 15 && ::_wcsicmp(path.substr(path.size() - 15).data(), L"\\powershell.exe") == 0;
}

// PowerShells that never answer (as one waiting for WMI may not for
// minutes) do not outlive the tool: ended by Enter, it ends at once, and so
// do they. Each double would otherwise wait until the test removes its
// folder. The test program runs in a job of its own (start_windows.h), so
// the tool's job for its children is one within that job here, as it is
// on Windows 8 and later wherever the tool's parent has it in a job.
TEST_F(TheEnd, EndsThePowerShellsThatHaveNotAnswered) {
    const char* queries[] = {"cpu-name", "memory", "disk"};
    for (const std::string query : queries) {
        write(query + ".after", "never");
        write(query + ".state", "");  // each double writes its own as it starts
    }
    win::Handle inRead, inWrite;
    ASSERT_TRUE(::CreatePipe(&inRead.h, &inWrite.h, nullptr, 0));
    const win::Handle nul = openNul(GENERIC_WRITE);
    const win::StartedTool tool = start(inRead.h, nul.h, nul.h);
    ASSERT_EQ(tool.error, "");
    inRead.reset();

    auto started = [&] {
        return std::all_of(std::begin(queries), std::end(queries), [&](const std::string& query) {
            std::error_code ec;
            return fs::file_size(fixtures_ / (query + ".state"), ec) > 0;
        });
    };
    for (int i = 0; i < 2000 && !started(); ++i) ::Sleep(10);
    ASSERT_TRUE(started()) << "the three doubles did not start";
    std::vector<win::Handle> doubles;
    for (win::Handle& child : win::childrenOf(tool.process.h))
        if (isPowerShell(child.h)) doubles.push_back(std::move(child));
    EXPECT_EQ(doubles.size(), 3u);

    DWORD n = 0;
    ASSERT_TRUE(::WriteFile(inWrite.h, "\n\n", 2, &n, nullptr));
    EXPECT_EQ(::WaitForSingleObject(tool.process.h, 10000), WAIT_OBJECT_0) << "the tool did not end";
    int running = 0;
    for (const win::Handle& child : doubles)
        if (::WaitForSingleObject(child.h, 10000) != WAIT_OBJECT_0) ++running;
    EXPECT_EQ(running, 0) << "of " << doubles.size() << " doubles still running 10 s after the tool ended";
    win::endChildrenOf(tool.process.h);
}

// A PowerShell that crashes must end at once, so that its line shows its
// label, with no error box waiting for a click: the tool sets the error
// mode, which its children inherit. Wine, though, hands no error mode to a
// child and starts its debugger at any crash whatever the mode (a crash
// takes it some ten seconds there, with the mode or without), so only
// Windows itself shows anything here.
TEST_F(TheEnd, ACrashingPowerShellRaisesNoErrorBox) {
    if (underWine()) GTEST_SKIP() << "Wine neither passes the error mode on nor heeds it at a crash";
    write("memory.crash", "");
    write("disk.state", "");
    testing_support::ToolRun run;
    run.program = HWGLANCE_TOOL;
    run.pathDirs = {HWGLANCE_DOUBLE_DIR};
    run.fixtures = fixtures_.string();
    run.input = testing_support::ToolRun::Input::Pipe;
    run.typing = {{4, "\n\n"}};
    const testing_support::ToolResult result = testing_support::runTool(run);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\nMemory:\n"), std::string::npos) << result.out;
    std::ifstream state(fixtures_ / "disk.state");
    std::string line;
    std::getline(state, line);
    ASSERT_TRUE(line.starts_with("ErrorMode:\t")) << line;
    const unsigned long mode = std::stoul(line.substr(11), nullptr, 16);
    EXPECT_EQ(mode & (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX), SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX)
        << line;
}

// Takes what `pipe` holds until `done(text)`, the pipe's end or `ms`
// milliseconds; false at the deadline.
template <typename Done>
bool readUntil(HANDLE pipe, std::string& text, Done done, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    while (!done(text)) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return true;  // at its end
        if (available == 0) {
            if (::GetTickCount64() >= deadline) return false;
            ::Sleep(2);
            continue;
        }
        // A little at a time: Wine counts a blocked write's bytes in full.
        std::string chunk(std::min<DWORD>(available, 1024), '\0');
        DWORD n = 0;
        if (!::ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr)) return true;
        text.append(chunk, 0, n);
    }
    return true;
}

// Ctrl+C while the tool starts its children: the end must wait for a start
// under way, as the tool's own end does, or that child stays suspended for
// ever; and the tool ends as Windows ends a program on Ctrl+C. The event
// comes at another moment of the start-up in each run, from the banner
// (once the handler is in place) to 700 ms later, by when Wine has started
// all six children. Without a handler of its own, one run in eight left
// children suspended, most often those of the first starts; hence many runs.
// (Wine delivers no Ctrl+Break from GenerateConsoleCtrlEvent, nor a close
// without a console window: those take the same way through the handler.)
TEST_F(TheEnd, CtrlCDuringStartUpLeavesNoChildHalfStarted) {
    if (!win::attachConsole()) GTEST_SKIP() << "no console to send Ctrl+C in";
    const win::Handle nul = openNul(GENERIC_WRITE);
    ASSERT_NE(nul.h, nullptr);
    constexpr int kRuns = 30;
    int children = 0, suspended = 0, otherStatus = 0;
    DWORD status = 0;
    for (int run = 0; run < kRuns; ++run) {
        win::Handle outRead, outWrite, inRead, inWrite;
        ASSERT_TRUE(::CreatePipe(&outRead.h, &outWrite.h, nullptr, 0) && ::CreatePipe(&inRead.h, &inWrite.h, nullptr, 0));
        const win::StartedTool tool = win::startToolInConsole(HWGLANCE_TOOL, {}, {HWGLANCE_DOUBLE_DIR},
                                                              fixtures_.string(), inRead.h, outWrite.h, nul.h);
        ASSERT_EQ(tool.error, "");
        outWrite.reset();
        inRead.reset();
        std::string out;
        readUntil(outRead.h, out, [](const std::string& t) { return t.size() >= kBanner.size(); }, 20000);
        ::Sleep(static_cast<DWORD>(run * 700 / kRuns));
        ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
        ASSERT_EQ(::WaitForSingleObject(tool.process.h, 20000), WAIT_OBJECT_0) << "the tool did not end";
        if (::GetExitCodeProcess(tool.process.h, &status) && status != STATUS_CONTROL_C_EXIT) ++otherStatus;
        for (const win::Handle& child : win::childrenOf(tool.process.h)) {
            ++children;
            if (win::heldSuspended(child.h)) ++suspended;
        }
        win::endChildrenOf(tool.process.h);
    }
    EXPECT_EQ(suspended, 0) << "of " << children << " children left running by " << kRuns << " runs";
    EXPECT_EQ(otherStatus, 0) << "runs not ended with STATUS_CONTROL_C_EXIT, the last with 0x" << std::hex << status;
}

// Standard output a pipe that nobody reads and that cannot take even the
// banner, standard input at its end: the main thread's first write is held
// up, yet the end comes within a second or so, as it does for a worker's
// line held up so (LongLines below).
TEST_F(TheEnd, ComesThoughNobodyReadsTheOutput) {
    const win::Handle nul = openNul(GENERIC_WRITE);
    win::Handle outRead, outWrite, inRead, inWrite;
    ASSERT_TRUE(::CreatePipe(&outRead.h, &outWrite.h, nullptr, 1) && ::CreatePipe(&inRead.h, &inWrite.h, nullptr, 0));
    const win::StartedTool tool = start(inRead.h, outWrite.h, nul.h);
    ASSERT_EQ(tool.error, "");
    outWrite.reset();
    inRead.reset();
    inWrite.reset();
    EXPECT_EQ(statusWithin10s(tool), std::optional<DWORD>(0)) << "none: still running 10 s after the end of its input";
}

// Standard output a device that is always full (under Wine the Linux
// machine's /dev/full), standard input a pipe that stays open: the banner
// cannot be written, and the tool ends at once with status 1 and says why
// on standard error, in the system's words.
TEST_F(TheEnd, ComesAtOnceWithStatusOneWhereTheReportCannotBeWritten) {
    if (!underWine()) GTEST_SKIP() << "Windows has no device that is always full";
    const win::Handle full(::CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(full.h, nullptr) << "Z:\\dev\\full: " << ::GetLastError();
    win::Handle errRead, errWrite, inRead, inWrite;
    ASSERT_TRUE(::CreatePipe(&errRead.h, &errWrite.h, nullptr, 0) && ::CreatePipe(&inRead.h, &inWrite.h, nullptr, 0));
    const win::StartedTool tool = start(inRead.h, full.h, errWrite.h);
    ASSERT_EQ(tool.error, "");
    errWrite.reset();
    inRead.reset();
    std::string err;
    readUntil(errRead.h, err, [](const std::string&) { return false; }, 10000);
    EXPECT_EQ(statusWithin10s(tool), std::optional<DWORD>(1)) << "none: still running 10 s after its banner was refused";
    EXPECT_TRUE(err.starts_with("hwglance: write error: ") && err.ends_with(" (112)\n")) << err;
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

constexpr int kEntries = 8000;

struct Ended {
    std::string out;
    bool exited = false;  // within ten seconds of the end
    DWORD status = 1;
};

// What the reader of standard output does once a line has begun.
enum class Reader {
    ReadsOn,       // after the end: to the end of the output
    StopsReading,  // and keeps its end of the pipe
    Goes,          // at once, before the end: its end of the pipe closed
};

// Both answers make lines far longer than the pipe to the reader holds, and
// the reader stops reading once the first has begun: that line's write is
// under way when the end comes (Enter, or with `ctrlC` Ctrl+C in the tool's
// console), and the other line waits to begin. Then the reader does as
// `reader` says.
class LongLines : public TheEnd {
protected:
    Ended endWhileALineIsWritten(bool ctrlC, Reader reader) const;
};

Ended LongLines::endWhileALineIsWritten(bool ctrlC, Reader reader) const {
    write("memory.txt",
          repeated("Capacity   : 8589934592\r\nMemoryType : 26\r\nSpeed      : 2667\r\n\r\n", kEntries));
    write("disk.txt",
          repeated("MediaType    : SSD\r\nFriendlyName : x\r\nSize         : 1000204886016\r\n\r\n", kEntries));
    write("cpu-name.after", "never");  // the processor line never comes

    Ended ended;
    win::Handle outRead, outWrite, inRead, inWrite;
    const win::Handle nul = openNul(GENERIC_WRITE);
    if (!::CreatePipe(&outRead.h, &outWrite.h, nullptr, 4096) || !::CreatePipe(&inRead.h, &inWrite.h, nullptr, 0))
        return ended;
    const win::StartedTool tool =
        ctrlC
            ? win::startToolInConsole(HWGLANCE_TOOL, {}, {HWGLANCE_DOUBLE_DIR}, fixtures_.string(), inRead.h,
                                      outWrite.h, nul.h)
            : start(inRead.h, outWrite.h, nul.h);
    outWrite.reset();
    if (tool.process.h != nullptr) {
        readUntil(outRead.h, ended.out, [](const std::string& t) { return t.size() > kBanner.size() + 100; }, 20000);
        if (reader == Reader::Goes) outRead.reset();
        ::Sleep(500);  // for the other line to come up
        if (ctrlC) {
            ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        } else {
            DWORD n = 0;
            ::WriteFile(inWrite.h, "\n\n", 2, &n, nullptr);
            // The tool reads its input through its own end of the pipe, which
            // this test holds too: once both bytes are gone, the end is under way.
            DWORD left = 2;
            for (int i = 0; i < 5000 && ::PeekNamedPipe(inRead.h, nullptr, 0, nullptr, &left, nullptr) && left > 0;
                 ++i)
                ::Sleep(2);
        }
        if (reader == Reader::ReadsOn) {
            ::Sleep(300);  // the end waits for the line, or (were it not to) has cut it off
            readUntil(outRead.h, ended.out, [](const std::string&) { return false; }, 20000);
        }
        ended.exited = ::WaitForSingleObject(tool.process.h, 10000) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(tool.process.h, &ended.status);
        win::endChildrenOf(tool.process.h);
    }
    return ended;
}

// Enter, as Ctrl+C (which ends with the status Windows gives a program it
// ends on Ctrl+C).
TEST_F(LongLines, TheEndFinishesTheLineUnderWayAndBeginsNoOther) {
    std::string memory = "Memory:" + repeated("8GB 2667Mhz DDR4,", kEntries);
    memory.back() = '\n';
    std::string disk = "Disk:" + repeated("931GB SSD,", kEntries);
    disk.back() = '\n';
    for (const bool ctrlC : {false, true}) {
        if (ctrlC && !win::attachConsole()) GTEST_SKIP() << "no console to send Ctrl+C in";
        SCOPED_TRACE(ctrlC ? "Ctrl+C" : "Enter");
        const Ended ended = endWhileALineIsWritten(ctrlC, Reader::ReadsOn);
        EXPECT_TRUE(ended.exited);
        EXPECT_EQ(ended.status, ctrlC ? static_cast<DWORD>(STATUS_CONTROL_C_EXIT) : 0u);
        EXPECT_TRUE(ended.out == kBanner + memory || ended.out == kBanner + disk)
            << ended.out.size() << " bytes, where a whole line gives " << kBanner.size() + memory.size() << " or "
            << kBanner.size() + disk.size() << ": " << ended.out.substr(0, kBanner.size() + 60) << "...";
    }
}

// A reader that reads no more holds the line's write up for ever: the end
// waits for it a while, not for ever.
TEST_F(LongLines, TheEndComesWhenTheReaderStopsReading) {
    for (const bool ctrlC : {false, true}) {
        if (ctrlC && !win::attachConsole()) GTEST_SKIP() << "no console to send Ctrl+C in";
        SCOPED_TRACE(ctrlC ? "Ctrl+C" : "Enter");
        const Ended ended = endWhileALineIsWritten(ctrlC, Reader::StopsReading);
        EXPECT_TRUE(ended.exited);
        EXPECT_EQ(ended.status, ctrlC ? static_cast<DWORD>(STATUS_CONTROL_C_EXIT) : 0u);
    }
}

// A reader that goes while a line is written leaves nobody to tell: the
// tool drops that line and the other, and Enter ends it with status 0.
TEST_F(LongLines, AReaderThatGoesMidLineCostsNoFailure) {
    const Ended ended = endWhileALineIsWritten(false, Reader::Goes);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.status, 0u);
}

// The tool at a console its parent owns (console_parent_windows.cpp), the
// lines typed as key presses once its report is out.
struct AtTheConsole {
    const char* name;
    std::string mode;                // the input mode the parent leaves ("-": the console's own; "r": read only)
    std::vector<std::string> lines;  // each typed with Enter
    std::string next;                // the line the parent reads once the tool has ended ("": not looked at)
    std::string status = "0";        // the tool's exit status, in hexadecimal
    std::string reading = "";        // the mode the tool reads with ("": not looked at)
};
void PrintTo(const AtTheConsole& c, std::ostream* os) { *os << c.name; }

class Console : public TheEnd, public ::testing::WithParamInterface<AtTheConsole> {};

TEST_P(Console, EndsAndLeavesTheConsoleAsItWas) {
    const AtTheConsole& c = GetParam();
    std::vector<std::string> args = {HWGLANCE_TOOL, c.mode};
    args.insert(args.end(), c.lines.begin(), c.lines.end());
    win::Handle outRead, outWrite;
    ASSERT_TRUE(::CreatePipe(&outRead.h, &outWrite.h, nullptr, 0));
    const win::Handle nul = openNul(GENERIC_READ | GENERIC_WRITE);
    const win::StartedTool parent =
        win::startTool(HWGLANCE_CONSOLE_PARENT, args, {HWGLANCE_DOUBLE_DIR}, fixtures_.string(), nul.h, outWrite.h, nul.h);
    ASSERT_EQ(parent.error, "");
    outWrite.reset();
    std::string out;
    readUntil(outRead.h, out, [](const std::string&) { return false; }, 90000);
    ::WaitForSingleObject(parent.process.h, 10000);
    win::endChildrenOf(parent.process.h);

    const std::size_t split = out.rfind("--\n");
    ASSERT_NE(split, std::string::npos) << out;
    const std::string report = out.substr(split + 3);
    ASSERT_NE(report, "no console\n") << "the parent got no console";
    EXPECT_TRUE(out.starts_with(kBanner)) << out;
    for (const char* line : {"CPU:\n", "Memory:\n", "Disk:\n"}) EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_NE(report.find("ended 1, status " + c.status + "\n"), std::string::npos) << report;
    // The mode the parent set is the console's again.
    const std::size_t before = report.find("before "), after = report.find(" after ");
    ASSERT_TRUE(before != std::string::npos && after != std::string::npos) << report;
    const std::string set = report.substr(before + 7, after - before - 7);
    EXPECT_EQ(report.substr(after + 7, set.size() + 1), set + "\n") << report;
    if (!c.reading.empty()) {
        EXPECT_NE(report.find("reading " + c.reading + "\n"), std::string::npos) << report;
    }
    if (!c.next.empty()) {
        EXPECT_NE(report.find("next " + c.next + "\n"), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Console,
    ::testing::Values(
        // Each Enter a lone carriage return: the reads would wait for ever.
        // The tool reads with line input, echo and processed input, and
        // gives back the mode it found.
        AtTheConsole{"WithoutLineInputOneCharacter", "1", {"x"}, "end\\r\\n", "0", "7"},
        AtTheConsole{"WithoutLineInputTwoEnters", "0", {"", ""}, "end\\r\\n", "0", "7"},
        // Line input alone is not enough: the line typed must show, and
        // Enter must give "\r\n".
        AtTheConsole{"LineInputWithoutEcho", "3", {"quit", "next"}, "next\\r\\n", "0", "7"},
        AtTheConsole{"LineInputWithoutProcessedInput", "16", {"x"}, "end\\r\\n", "0", "17"},
        // Where the console refuses the change, a lone carriage return ends
        // the line all the same, and the line typed after it stays.
        AtTheConsole{"RefusedWithoutLineInputOneCharacter", "r1", {"x", "next"}, "next\\r\\n", "0", "1"},
        AtTheConsole{"RefusedWithoutLineInputTwoEnters", "r0", {"", "", "next"}, "next\\r\\n", "0", "0"},
        AtTheConsole{"RefusedWithoutLineInputTheRestOfTheLine", "r1", {"quit", "next"}, "next\\r\\n", "0", "1"},
        // The rest of the line is the tool's; the line after it is the parent's.
        AtTheConsole{"TheRestOfTheLineIsTaken", "-", {"quit", "next"}, "next\\r\\n"},
        // However long: taken a character at a time, this one took some
        // twenty seconds to go.
        AtTheConsole{"TheRestOfALongLineIsTaken", "-", {"^L100001", "next"}, "next\\r\\n"},
        // Ended by Ctrl+C: the console gets its mode back all the same. What
        // the next reader gets after a read cut short is the console's own
        // affair (Wine's drops a character).
        AtTheConsole{"CtrlCWithoutLineInput", "1", {"^C"}, "", "c000013a"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Windows only: the tool with nothing but Wine's own powershell.exe, and
// what the end of the tool leaves behind.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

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

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

constexpr int kEntries = 8000;

struct Ended {
    std::string out;
    bool exited = false;  // within ten seconds of the Enter
    DWORD status = 1;
};

// Both answers make lines far longer than the pipe to the reader holds, and
// the reader stops reading once the first has begun: that line's write is
// under way when Enter comes, and the other line waits to begin. Then the
// reader reads on to the end, or (`readOn` false) not at all.
class LongLines : public TheEnd {
protected:
    Ended endWhileALineIsWritten(bool readOn) const;
};

Ended LongLines::endWhileALineIsWritten(bool readOn) const {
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
    const win::StartedTool tool = start(inRead.h, outWrite.h, nul.h);
    outWrite.reset();
    if (tool.process.h != nullptr) {
        readUntil(outRead.h, ended.out, [](const std::string& t) { return t.size() > kBanner.size() + 100; }, 20000);
        ::Sleep(500);  // for the other line to come up
        DWORD n = 0;
        ::WriteFile(inWrite.h, "\n\n", 2, &n, nullptr);
        // The tool reads its input through its own end of the pipe, which
        // this test holds too: once both bytes are gone, the end is under way.
        DWORD left = 2;
        for (int i = 0; i < 5000 && ::PeekNamedPipe(inRead.h, nullptr, 0, nullptr, &left, nullptr) && left > 0; ++i)
            ::Sleep(2);
        if (readOn) {
            ::Sleep(300);  // the end waits for the line, or (were it not to) has cut it off
            readUntil(outRead.h, ended.out, [](const std::string&) { return false; }, 20000);
        }
        ended.exited = ::WaitForSingleObject(tool.process.h, 10000) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(tool.process.h, &ended.status);
        win::endChildrenOf(tool.process.h);
    }
    return ended;
}

TEST_F(LongLines, TheEndFinishesTheLineUnderWayAndBeginsNoOther) {
    std::string memory = "Memory:" + repeated("8GB 2667Mhz DDR4,", kEntries);
    memory.back() = '\n';
    std::string disk = "Disk:" + repeated("931GB SSD,", kEntries);
    disk.back() = '\n';
    const Ended ended = endWhileALineIsWritten(true);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.status, 0u);
    EXPECT_TRUE(ended.out == kBanner + memory || ended.out == kBanner + disk)
        << ended.out.size() << " bytes, where a whole line gives " << kBanner.size() + memory.size() << " or "
        << kBanner.size() + disk.size() << ": " << ended.out.substr(0, kBanner.size() + 60) << "...";
}

// A reader that reads no more holds the line's write up for ever: the end
// waits for it a while, not for ever.
TEST_F(LongLines, TheEndComesWhenTheReaderStopsReading) {
    const Ended ended = endWhileALineIsWritten(false);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.status, 0u);
}

}  // namespace

// Windows only: the tool with nothing but Wine's own powershell.exe, and
// what the end of the tool leaves behind.

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "support/launch.h"
#include "support/start_windows.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
namespace win = testing_support::win;

namespace {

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
    const std::string banner = "查看硬件(CPU、内存、硬盘)小工具     -- made in Varnello(2022年3月26日)\n";
    ASSERT_TRUE(result.out.starts_with(banner)) << result.out;
    std::string lines = result.out.substr(banner.size());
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

// With its input at its end the tool ends while its workers start their
// first children. A child whose start the end cut off would stay suspended
// for ever; one run in two or three did so, hence many runs.
TEST(TheEnd, LeavesNoChildHalfStarted) {
    const fs::path fixtures = testing_support::freshFolder();  // empty: every answer is empty
    const win::Handle in = openNul(GENERIC_READ);
    const win::Handle out = openNul(GENERIC_WRITE);
    ASSERT_NE(in.h, nullptr);
    ASSERT_NE(out.h, nullptr);
    constexpr int kRuns = 30;
    int children = 0;
    int suspended = 0;
    for (int run = 0; run < kRuns; ++run) {
        const win::StartedTool tool =
            win::startTool(HWGLANCE_TOOL, {}, {HWGLANCE_DOUBLE_DIR}, fixtures.string(), in.h, out.h, out.h);
        ASSERT_EQ(tool.error, "");
        ASSERT_EQ(::WaitForSingleObject(tool.process.h, 20000), WAIT_OBJECT_0) << "the tool did not end";
        for (const win::Handle& child : win::childrenOf(tool.process.h)) {
            ++children;
            if (win::heldSuspended(child.h)) ++suspended;
        }
        win::endChildrenOf(tool.process.h);
    }
    EXPECT_EQ(suspended, 0) << "of " << children << " children left running by " << kRuns << " runs";
    fs::remove_all(fixtures);
}

}  // namespace

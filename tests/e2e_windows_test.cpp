// Windows only: the tool with nothing but Wine's own powershell.exe, a stub
// that prints nothing and succeeds, ends cleanly with empty lines.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "support/launch.h"

namespace {

bool underWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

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

}  // namespace

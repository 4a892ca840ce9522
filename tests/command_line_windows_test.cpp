// The pure half of the Windows runner: argument quoting checked against the
// system's own split, and the PATH/PATHEXT candidates.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "powershell/command_line_windows.h"
#include "powershell/command_line_windows_internal.h"

namespace {

using ps::win::commandLine;
using ps::win::programCandidates;
using ps::win::quoteArgument;

// Gives the arguments as Windows itself reads them from a command line, so that the quoting is
// checked against the real parser and not against a second copy of its rules.
std::vector<std::wstring> splitBySystem(const std::wstring& line) {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(line.c_str(), &count);
    // The strings are copied out first, because the array and its text are one block that
    // LocalFree releases.
    std::vector<std::wstring> out(args, args + count);
    ::LocalFree(args);
    return out;
}

TEST(Quoting, FollowsTheStandardRules) {
    struct Case {
        std::wstring arg, quoted;
    };
    // The split reads 2n + 1 backslashes and a quote as n backslashes and a literal quote, and 2n
    // before a closing quote as n. Backslashes anywhere else stand for themselves, so they are
    // doubled only in front of a quote.
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"a\tb", L"\"a\tb\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},         // 1 backslash before a quote: 3
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},   // 2 backslashes: 5
        {L"a\\b c\\", L"\"a\\b c\\\\\""},       // inside: kept; at the end: doubled
        {L"no\\quote\\", L"no\\quote\\"},       // nothing to quote: unchanged
        {L"|", L"|"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.arg), c.quoted) << c.quoted;
}

TEST(Quoting, TheSystemSplitsTheLineBackIntoTheArguments) {
    // Badly quoted, the empty argument would vanish, "a b" would become two, and a final backslash
    // inside quotes would escape the closing quote and swallow what follows.
    const std::vector<std::wstring> args = {
        L"-command", L"", L" ", L"a b", L"\"", L"\\\"", L"end\\", L"end\\\\", L"x\\\\\"y z\\", L"|", L"\u4e2d \u6587"};
    // The blanks in the path make the program name need quotes too; without them the first
    // argument would end at "C:\Program".
    const std::wstring program = L"C:\\Program Files\\Windows PowerShell\\powershell.exe";
    std::vector<std::wstring> expected = {program};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(splitBySystem(commandLine(program, args)), expected);
}

TEST(Candidates, AbsoluteFoldersInOrderWithEachProgramExtension) {
    struct Case {
        const char* name;
        std::wstring program, path;
        // nullopt stands for no PATHEXT at all, where .COM and then .EXE are expected.
        std::optional<std::wstring> pathext;
        std::vector<std::wstring> candidates;
    };
    // Folders form the outer order and extensions the inner one. "C:drive" and "\rooted" are
    // passed over because they depend on the current folder or drive. A quote left open, as before
    // E:\open, runs to the end of PATH and keeps its semicolon. Extensions match in either case
    // but keep their spelling, so ".exe" stays lower case.
    const Case cases[] = {
        {"DefaultExtensionsAreTheProgramFiles", L"powershell", L"C:\\a;D:\\b\\", std::nullopt,
         {L"C:\\a\\powershell.COM", L"C:\\a\\powershell.EXE", L"D:\\b\\powershell.COM", L"D:\\b\\powershell.EXE"}},
        {"RelativeRootedAndEmptyEntriesArePassedOver", L"ps", L";.;bin;..\\x;\\rooted;C:drive;C:/ok;;\\\\srv\\share",
         L".EXE", {L"C:/ok\\ps.EXE", L"\\\\srv\\share\\ps.EXE"}},
        {"QuotesAroundAnEntryAreDropped", L"ps", L"\"C:\\Program Files\\x\"", L".EXE",
         {L"C:\\Program Files\\x\\ps.EXE"}},
        {"SemicolonsBetweenQuotesStayInTheirEntry", L"ps", L"\"C:\\Tools;x\";C:\\Win;D:\\\"a;b\"\\c;\"E:\\open;F:\\y",
         L".EXE", {L"C:\\Tools;x\\ps.EXE", L"C:\\Win\\ps.EXE", L"D:\\a;b\\c\\ps.EXE", L"E:\\open;F:\\y\\ps.EXE"}},
        {"PathextGivesOnlyProgramFilesInItsOrder", L"ps", L"C:\\a", L".VBS;.exe;;cmd;.Cmd;.bat;.JS;.COM;.PS1;.MSC",
         {L"C:\\a\\ps.exe", L"C:\\a\\ps.COM"}},
        {"ANameWithAnExtensionIsTriedAsItIsFirst", L"ps.exe", L"C:\\a", L".COM;.EXE",
         {L"C:\\a\\ps.exe", L"C:\\a\\ps.exe.COM", L"C:\\a\\ps.exe.EXE"}},
        {"ABatchNameIsNeverTried", L"ps.bat", L"C:\\a", L".EXE", {L"C:\\a\\ps.bat.EXE"}},
        {"ANameWithAFolderIsNoName", L"..\\ps", L"C:\\a", L".EXE", {}},
        {"ANameWithADriveIsNoName", L"C:ps", L"C:\\a", L".EXE", {}},
        {"AnEmptyPathHasNoCandidates", L"ps", L"", L".EXE", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(programCandidates(c.program, c.path,
                                    c.pathext ? std::optional<std::wstring_view>(*c.pathext) : std::nullopt),
                  c.candidates)
            << c.name;
    }
}

}  // namespace

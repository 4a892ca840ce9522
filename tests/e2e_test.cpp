// The built tool as a user meets it: a test-double `powershell` on PATH
// answering from fixture files, standard input fed by the test, and the
// bytes on standard output compared whole.

#include <string>

#include <gtest/gtest.h>

#include "e2e_fixture.h"

using namespace e2e;

namespace {

// Each answer waits until the line before its own is out, so the workers
// finish in a known order, and the lines must come in it: CPU first, then
// Disk first.
TEST_F(Tool, PrintsTheFullReportInTheOrderTheWorkersFinish) {
    holdUntil("memory", "cpu-line");
    holdUntil("disk", "memory-line");
    ToolRun r = runToTheEnd();
    markAfter(r, 2, "cpu-line");
    markAfter(r, 3, "memory-line");
    ToolResult first = runTool(r);
    expectCleanEnd(first);
    EXPECT_EQ(first.out, kBanner + kCpu + kMemory + kDisk);

    fs::remove(fixtures_ / "disk.after");
    holdUntil("memory", "disk-line");
    holdUntil("cpu", "memory-line-2");  // the first of its four answers
    r = runToTheEnd();
    markAfter(r, 2, "disk-line");
    markAfter(r, 3, "memory-line-2");
    ToolResult reversed = runTool(r);
    expectCleanEnd(reversed);
    EXPECT_EQ(reversed.out, kBanner + kDisk + kMemory + kCpu);
}

TEST_F(Tool, IgnoresItsArguments) {
    ToolRun r = runToTheEnd();
    r.args = {"--help", "-command", "x y"};
    ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out), sortedLines(kBanner + kCpu + kMemory + kDisk));
}

TEST_F(Tool, EndsAtOnceWhenInputIsAtItsEnd) {
    holdUntil("", "never");  // no answer comes while the tool runs
    ToolResult result = runTool(run());
    expectCleanEnd(result);
    EXPECT_EQ(result.out, kBanner);
}

struct Typed {
    const char* name;
    std::string input;
    long long consumed;
};
void PrintTo(const Typed& c, std::ostream* os) { *os << c.name; }

class Enter : public Tool, public ::testing::WithParamInterface<Typed> {};

// The input comes from a file whose offset the tool shares, so what the tool
// left unread shows.
TEST_P(Enter, EndsTheToolAndLeavesTheRestUnread) {
    holdUntil("", "never");
    write("input", GetParam().input);
    ToolRun r = run();
    r.input = ToolRun::Input::File;
    r.inputFile = (fixtures_ / "input").string();
    ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.inputOffset, GetParam().consumed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Enter,
                         ::testing::Values(Typed{"TwoEmptyLines", "\n\nrest\n", 2},
                                           Typed{"TwoBlankLines", " \t\r\n\xE3\x80\x80\r\nrest\n", 9},
                                           Typed{"OneVisibleCharacter", "x\nrest\n", 2},
                                           Typed{"OneLineOfText", "hello\nrest\n", 2},
                                           Typed{"InvalidByte", "\xFF\nrest\n", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tool, OneBlankLineDoesNotEndIt) {
    ToolRun r = run();
    r.input = ToolRun::Input::Pipe;
    r.typing = {{1, "  \r\n"}, {4, "\n"}};
    ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out), sortedLines(kBanner + kCpu + kMemory + kDisk));
}

TEST_F(Tool, ShowsTheLabelsAloneWithoutPowerShell) {
    ToolRun r = runToTheEnd();
    r.pathDirs = {fixtures_.string()};  // no `powershell` there
    ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out), sortedLines(kBanner + "CPU:\n" + "Memory:\n" + "Disk:\n"));
}

TEST_F(Tool, DropsTheAnswerOfAFailedQuery) {
    write("memory.status", "1");
    write("cpu-cores.status", "2");
    ToolResult result = runTool(runToTheEnd());
    expectCleanEnd(result);
    EXPECT_EQ(sortedLines(result.out),
              sortedLines(kBanner + "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 核 12线程\n" + "Memory:\n" +
                          kDisk));
}

TEST_F(Tool, SurvivesAClosedStandardOutput) {
    ToolRun r = run();
    r.closeOutput = true;
    r.input = ToolRun::Input::Pipe;
    r.typing = {{0, ""}};
    r.closeAfterTyping = true;
    ToolResult result = runTool(r);
    expectCleanEnd(result);
}

}  // namespace

// The built tool as a user meets it: a test-double `powershell` on PATH
// answering from fixture files, standard input fed by the test, and the
// bytes on standard output compared whole.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/launch.h"
#include "support/temp_folder.h"

#ifndef HWGLANCE_E2E_DELAY_SCALE
#define HWGLANCE_E2E_DELAY_SCALE 1
#endif

namespace fs = std::filesystem;
using testing_support::freshFolder;
using testing_support::runTool;
using testing_support::ToolResult;
using testing_support::ToolRun;

namespace {

const std::string kBanner =
    "查看硬件(CPU、内存、硬盘)小工具     -- made in Varnello(2022年3月26日)\n";
const std::string kCpu = "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6核 12线程\n";
const std::string kMemory = "Memory:8GB 2667Mhz DDR4,8GB 2667Mhz DDR4\n";
const std::string kDisk = "Disk:931GB SSD,465GB HDD\n";

const char* const kAnswers[] = {"cpu-name", "cpu-count", "cpu-cores", "cpu-threads", "memory", "disk"};

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures_ = freshFolder();
        for (const char* name : kAnswers)
            fs::copy_file(fs::path(HWGLANCE_FIXTURES_DIR) / "realistic" / (std::string(name) + ".txt"),
                          fixtures_ / (std::string(name) + ".txt"));
    }
    void TearDown() override { fs::remove_all(fixtures_); }

    void write(const std::string& file, const std::string& text) {
        std::ofstream(fixtures_ / file, std::ios::binary) << text;
    }
    // Every answer of the processor (four), memory or disk probe waits `ms`,
    // times HWGLANCE_E2E_DELAY_SCALE where starting a process is slow
    // (under Wine it takes a few hundred milliseconds).
    void delay(const std::string& probe, int ms) {
        for (const char* name : kAnswers)
            if (std::string(name).starts_with(probe))
                write(std::string(name) + ".delay", std::to_string(ms * HWGLANCE_E2E_DELAY_SCALE));
    }

    ToolRun run() const {
        ToolRun r;
        r.program = HWGLANCE_TOOL;
        r.pathDirs = {HWGLANCE_DOUBLE_DIR};
        r.fixtures = fixtures_.string();
        return r;
    }
    // Enter twice once the banner and the three lines are out.
    ToolRun runToTheEnd() const {
        ToolRun r = run();
        r.input = ToolRun::Input::Pipe;
        r.typing = {{4, "\n\n"}};
        return r;
    }

    fs::path fixtures_;
};

void expectCleanEnd(const ToolResult& result) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(text.substr(start, lf + 1 - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(Tool, PrintsTheFullReportInTheOrderTheWorkersFinish) {
    delay("memory", 400);
    delay("disk", 800);
    ToolResult first = runTool(runToTheEnd());
    expectCleanEnd(first);
    EXPECT_EQ(first.out, kBanner + kCpu + kMemory + kDisk);

    delay("cpu", 300);  // four answers one after another: 1200 ms
    delay("memory", 600);
    delay("disk", 0);
    ToolResult reversed = runTool(runToTheEnd());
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
    delay("", 3000);  // every answer comes too late to be printed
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
    delay("", 3000);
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

// The end-to-end tests' shared fixture: the built tool with a test-double
// `powershell` on PATH answering from a fresh copy of the realistic
// fixture files, and the report it prints from them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/launch.h"
#include "support/temp_folder.h"

namespace e2e {

namespace fs = std::filesystem;
using testing_support::freshFolder;
using testing_support::runTool;
using testing_support::ToolResult;
using testing_support::ToolRun;

inline const std::string kBanner =
    "查看硬件(CPU、内存、硬盘)小工具     -- made in Varnello(2022年3月26日)\n";
inline const std::string kCpu = "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6核 12线程\n";
inline const std::string kMemory = "Memory:8GB 2667Mhz DDR4,8GB 2667Mhz DDR4\n";
inline const std::string kDisk = "Disk:931GB SSD,465GB HDD\n";

inline const char* const kAnswers[] = {"cpu-name", "cpu-count", "cpu-cores", "cpu-threads", "memory", "disk"};

class Tool : public ::testing::Test {
public:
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
    // Every answer of the processor (four), memory or disk probe waits `ms`.
    void delay(const std::string& probe, int ms) {
        for (const char* name : kAnswers)
            if (std::string(name).starts_with(probe)) write(std::string(name) + ".delay", std::to_string(ms));
    }
    // The probe's first answer ("" for every probe's every answer) waits for
    // the event `event`, which `markAfter` makes happen; one never made
    // holds the answer back for as long as the test runs. An order set this
    // way rests on no clock, however slow the machine.
    void holdUntil(const std::string& probe, const std::string& event) {
        for (const char* name : kAnswers)
            if (std::string(name).starts_with(probe)) {
                write(std::string(name) + ".after", event);
                if (!probe.empty()) return;
            }
    }
    // `event` happens once `lines` lines (the banner among them) are out.
    void markAfter(ToolRun& r, int lines, const std::string& event) const {
        r.marks.push_back({lines, (fixtures_ / event).string()});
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

inline void expectCleanEnd(const ToolResult& result) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

inline std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(text.substr(start, lf + 1 - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace e2e

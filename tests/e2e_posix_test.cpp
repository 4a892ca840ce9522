// The tool started the way a careless or hostile parent leaves a process:
// each case sets one part of that state alone, and the report must come out
// whole all the same.

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "e2e_fixture.h"

using namespace e2e;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs the whole address space
#else
constexpr bool kSanitized = false;
#endif

const std::string kModule = "8GB 2667Mhz DDR4";

// "Memory:" with `modules` entries of the realistic module.
std::string memoryLine(int modules) {
    std::string line = "Memory:";
    for (int i = 0; i < modules; ++i) line += kModule + (i + 1 < modules ? "," : "\n");
    return line;
}

// Each line's length and start: the long lines here would flood a report.
std::string outline(const std::string& text) {
    std::string shown;
    for (const std::string& line : sortedLines(text))
        shown += "\n  [" + std::to_string(line.size()) + "] " + line.substr(0, 60);
    return shown;
}

struct Expected {
    std::string out;  // compared line by line, in any order
    int nullDescriptor = -1;  // the descriptor that must lead to /dev/null while the tool runs
};

struct Hostile {
    const char* name;
    Expected (*arrange)(Tool&, ToolRun&);
    bool needsWholeAddressSpace = false;
};
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

const Hostile kHostile[] = {
    {"IgnoredSigchld",
     [](Tool&, ToolRun& r) {
         // The kernel would reap the children itself and every wait fail.
         r.ignoredSignals = {SIGCHLD};
         return Expected{kBanner + kCpu + kMemory + kDisk};
     }},
    {"OutOfMemory",
     [](Tool& t, ToolRun& r) {
         // An answer far larger than the memory the tool may have costs its
         // own line alone.
         t.write("memory.repeat", std::to_string(1 << 20));  // 676 MiB
         r.addressSpaceLimit = 256LL << 20;
         return Expected{kBanner + kCpu + "Memory:\n" + kDisk};
     },
     true},
    {"NonBlockingInput",
     [](Tool&, ToolRun& r) {
         r.nonBlockingInput = true;  // a read before the Enter finds nothing yet
         return Expected{kBanner + kCpu + kMemory + kDisk};
     }},
    {"FullNonBlockingOutput",
     [](Tool& t, ToolRun& r) {
         // Every line meets a full pipe, and the long one fills it again.
         t.write("memory.repeat", "3000");
         r.nonBlockingOutput = true;
         r.outputFullForMs = 500;
         return Expected{kBanner + kCpu + memoryLine(6000) + kDisk};
     }},
    {"EnterWhileALongLineIsWritten",
     [](Tool& t, ToolRun& r) {
         // A 4 MiB processor name goes out in many pieces; the Enter comes
         // after the first few, before the other two lines are due.
         const std::string name(4 << 20, 'n');
         t.write("cpu-name.txt", "\r\nName\r\n----\r\n" + name + "\r\n\r\n\r\n");
         t.holdUntil("memory", "never");
         t.holdUntil("disk", "never");
         r.typing = {{1, "\n\n", kBanner.size() + 100000}};
         return Expected{kBanner + "CPU:1 * " + name + " 6核 12线程\n"};
     }},
    {"ClosedInput",
     [](Tool& t, ToolRun& r) {
         // As at the end of input: the tool ends at once, before any answer.
         t.holdUntil("", "never");
         r.input = ToolRun::Input::Null;
         r.closedDescriptors = {0};
         return Expected{kBanner};
     }},
    {"ClosedOutput",
     [](Tool& t, ToolRun& r) {
         // No pipe of a child may take the number, whose lines would then go
         // into that pipe.
         t.delay("cpu", 500);
         r.closedDescriptors = {1};
         r.peekAfterMs = 300;
         r.typing = {{0, "\n\n"}};
         return Expected{"", 1};
     }},
    {"ClosedError",
     [](Tool& t, ToolRun& r) {
         t.delay("cpu", 200);
         r.closedDescriptors = {2};
         r.peekAfterMs = 300;
         return Expected{kBanner + kCpu + kMemory + kDisk, 2};
     }},
};

class Parent : public Tool, public ::testing::WithParamInterface<Hostile> {};

TEST_P(Parent, LeavesTheReportWhole) {
    if (GetParam().needsWholeAddressSpace && kSanitized) GTEST_SKIP() << "a sanitizer build cannot run in a limited address space";
    ToolRun r = runToTheEnd();
    const Expected expected = GetParam().arrange(*this, r);
    const ToolResult result = runTool(r);
    expectCleanEnd(result);
    EXPECT_TRUE(sortedLines(result.out) == sortedLines(expected.out))
        << "printed " << outline(result.out) << "\nexpected " << outline(expected.out);
    if (expected.nullDescriptor >= 0) {
        ASSERT_EQ(result.descriptors.size(), 3u);
        EXPECT_EQ(result.descriptors[static_cast<std::size_t>(expected.nullDescriptor)], "/dev/null");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Parent, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A stand-in `powershell` for tests: answers the tool's six queries from
// fixture files in the folder named by HWGLANCE_FIXTURES.
//   <name>.txt     the answer bytes (none: an empty answer)
//   <name>.after   the name of a file in that folder: the answer waits until
//                  the file is there (the test makes it once the report
//                  lines before this one are out); when the folder is gone
//                  first (the test is over) or a minute has passed, nothing
//                  is answered and the status is 1
//   <name>.delay   milliseconds to wait before answering; when the folder is
//                  gone first, nothing is answered and the status is 1
//   <name>.status  the exit status (default 0)
//   <name>.repeat  how many times the answer bytes are written (default 1)
//   <name>.state   when present, overwritten first with how the double was
//                  started (double/started.h)
//   <name>.crash   when present, the double crashes instead of answering
// where <name> is cpu-name, cpu-count, cpu-cores, cpu-threads, memory or
// disk. Any other query fails with status 1.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "double/started.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

std::string_view fixtureName(std::string_view query) {
    if (query == "Get-WmiObject -Class Win32_Processor | Select  Name") return "cpu-name";
    if (query == "Get-WmiObject -Class Win32_Processor | select Name |measure  | select count")
        return "cpu-count";
    if (query == "Get-WmiObject -Class Win32_Processor | select NumberOfCores") return "cpu-cores";
    if (query == "Get-WmiObject -Class Win32_Processor | select NumberOfLogicalProcessors")
        return "cpu-threads";
    if (query == "Get-WmiObject -Class Win32_PhysicalMemory -Property Capacity,Speed,MemoryType")
        return "memory";
    if (query == "Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list") return "disk";
    return {};
}

std::string readFile(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long readNumber(const std::string& path, long otherwise) {
    bool found = false;
    std::string text = readFile(path, found);
    return found ? std::strtol(text.c_str(), nullptr, 10) : otherwise;
}

using Clock = std::chrono::steady_clock;

// Waits until `done()` holds or `until` has come, while `folder` is there:
// false once the folder has gone. The test is over then, and the double
// must not outlive it, whatever the tool has left running.
template <typename Done>
bool waitWhileThere(const std::filesystem::path& folder, Clock::time_point until, Done done) {
    std::error_code ec;
    while (!done()) {
        if (!std::filesystem::exists(folder, ec)) return false;
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(10)));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const char* dir = std::getenv("HWGLANCE_FIXTURES");
    std::string_view name = argc == 3 && std::string_view(argv[1]) == "-command"
                                ? fixtureName(argv[2])
                                : std::string_view();
    if (dir == nullptr || name.empty()) {
        std::fputs("powershell double: unknown command\n", stderr);
        return 1;
    }
    const std::string base = std::string(dir) + "/" + std::string(name);
    bool found = false;
    readFile(base + ".state", found);
    if (found) {
        const std::string state = double_ps::howStarted();  // before the file takes a descriptor
        std::ofstream(base + ".state", std::ios::binary | std::ios::trunc) << state;
    }
    readFile(base + ".crash", found);
    if (found) double_ps::crash();
    bool held = false;
    if (const std::string event = readFile(base + ".after", held); held) {
        const std::filesystem::path happened = std::filesystem::path(dir) / event;
        std::error_code ec;
        const auto seen = [&] { return std::filesystem::exists(happened, ec); };
        if (!waitWhileThere(dir, Clock::now() + std::chrono::minutes(1), seen) || !seen()) return 1;
    }
    if (long ms = readNumber(base + ".delay", 0);
        ms > 0 && !waitWhileThere(dir, Clock::now() + std::chrono::milliseconds(ms), [] { return false; }))
        return 1;
    const std::string answer = readFile(base + ".txt", found);
    for (long n = readNumber(base + ".repeat", 1); n > 0; --n)
        if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size()) break;
    std::fflush(stdout);
    return static_cast<int>(readNumber(base + ".status", 0));
}

// The stand-in against what it is compared with, round by round in one
// run, so that a busy machine moves both sides of every ratio alike:
//
//  - each of its six answers as hwglance starts it, a whole process,
//    paired with /bin/true started the same way: the ratio of each pair's
//    wall times, and the peak resident memory of each;
//  - the four processor answers on generated machines of 8,192
//    processors (in the process, from a root folder), paired with the same
//    answers on a 64-processor twin: the time of an answer, and what one
//    processor costs at 8,192 over what it costs at 64 (1.0 is linear).
//
//   standin_rounds [--rounds N] [--machine-rounds N] [--program PATH]
//
// --program measures another build of the stand-in in the first table.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <csignal>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hardware/cpu_parse.h"
#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"
#include "many_processors.h"
#include "standin/query.h"

namespace {

using Clock = std::chrono::steady_clock;

// hwglance's own query texts, in the order it sends them.
constexpr std::string_view kQueries[] = {
    hw::kCpuNameQuery, hw::kCpuCountQuery, hw::kCpuCoresQuery,
    hw::kCpuLogicalProcessorsQuery, hw::kMemoryQuery, hw::kDiskQuery,
};
constexpr const char* kQueryNames[] = {"Name", "Count", "NumberOfCores", "NumberOfLogicalProcessors",
                                       "memory", "disks"};

[[noreturn]] void failed(const char* program) {
    std::fprintf(stderr, "standin_rounds: %s did not run to success\n", program);
    std::exit(1);
}

// Starts `argv` with its input and output /dev/null; the child stops for
// this process's tracing first where `traced`.
pid_t start(std::vector<char*>& argv, bool traced) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) _exit(126);
        if (traced && (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0 || raise(SIGSTOP) != 0)) _exit(125);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) failed(argv[0]);
    return pid;
}

std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// One run of `args`, timed from the start to the end of the wait.
double timeOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv = argvOf(args);
    const auto begin = Clock::now();
    const pid_t pid = start(argv, false);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed(argv[0]);
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// The peak resident memory of one run of `args` (KiB), read from its
// VmHWM as it ends; -1 where tracing is not allowed. Not its rusage: the
// kernel counts into that the pages the child had from this process
// before its exec.
long peakOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv = argvOf(args);
    const pid_t pid = start(argv, true);
    long peak = -1;
    int status = 0;
    bool first = true;
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        int signal = WSTOPSIG(status);
        if (first) {
            first = false;
            signal = 0;
            if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC) < 0) break;
        } else if (status >> 16 == PTRACE_EVENT_EXIT) {
            signal = 0;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
            if (FILE* f = std::fopen(path, "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f))
                    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
                std::fclose(f);
            }
        } else if (status >> 16 == PTRACE_EVENT_EXEC || signal == SIGTRAP) {
            signal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    if (WIFSTOPPED(status)) {  // tracing refused: let it run untraced
        ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        waitpid(pid, &status, 0);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed(argv[0]);
    return peak;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void processTable(const std::string& program, int rounds) {
    constexpr std::size_t kCases = std::size(kQueries);
    std::vector<double> trueMs, ms[kCases], ratio[kCases];
    for (int round = -2; round < rounds; ++round) {  // two rounds to warm up
        const double t = timeOnce({"/bin/true"});
        for (std::size_t q = 0; q < kCases; ++q) {
            const double r = timeOnce({program, "-command", std::string(kQueries[q])});
            if (round < 0) continue;
            ms[q].push_back(r);
            ratio[q].push_back(r / t);
        }
        if (round >= 0) trueMs.push_back(t);
    }
    // Apart from the timed runs, which tracing would slow.
    long truePeak = -1, peak[kCases];
    std::fill(std::begin(peak), std::end(peak), -1);
    for (int round = 0; round < 5; ++round) {
        truePeak = std::max(truePeak, peakOnce({"/bin/true"}));
        for (std::size_t q = 0; q < kCases; ++q)
            peak[q] = std::max(peak[q], peakOnce({program, "-command", std::string(kQueries[q])}));
    }
    std::printf("Whole runs, %d rounds (%s)\n\n", rounds, program.c_str());
    std::printf("| answer | median ms | median ratio to /bin/true | peak RSS, largest of 5 (KiB) |\n|:---|---:|---:|---:|\n");
    std::printf("| /bin/true | %.3f | 1.000 | %ld |\n", median(trueMs), truePeak);
    for (std::size_t q = 0; q < kCases; ++q)
        std::printf("| %s | %.3f | %.3f | %ld |\n", kQueryNames[q], median(ms[q]), median(ratio[q]), peak[q]);
    std::printf("\n");
}

double timeAnswer(standin::Query query, const std::string& root) {
    const auto start = Clock::now();
    const standin::Answer a = standin::answer(query, root);
    const auto end = Clock::now();
    if (!a.error.empty() || a.text.empty()) {
        std::fprintf(stderr, "standin_rounds: no answer from %s: %s\n", root.c_str(), a.error.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void machineTable(const std::filesystem::path& scratch, int rounds) {
    using standin::bench::Machine;
    const Machine big[] = {
        {"x86, 16 packages of 256 cores with 2 threads", 16, 256, 2},
        {"x86, 1 package of 8192 cores, SMT off (smt/active 0)", 1, 8192, 1},
        {"x86, 1 package of 8192 cores, no smt/active: a list read per core", 1, 8192, 1, false, true, false},
        {"the same, a kernel before 5.3: only the older list names", 1, 8192, 1, false, true, false, true},
        {"ARM, 2 packages of 4096 cores: every block read for the name", 2, 4096, 1, true, true, false},
        {"x86, 1 package of 4096 cores with 2 threads, no topology files: cpuinfo alone", 1, 4096, 2, false, false},
    };
    constexpr std::size_t kMachines = std::size(big);
    std::vector<std::string> bigRoots, smallRoots;
    for (std::size_t m = 0; m < kMachines; ++m) {
        Machine small = big[m];
        small.cores = 64 / (small.packages * small.threads);
        bigRoots.push_back(scratch / ("big" + std::to_string(m)));
        smallRoots.push_back(scratch / ("small" + std::to_string(m)));
        standin::bench::writeMachine(bigRoots.back(), big[m]);
        standin::bench::writeMachine(smallRoots.back(), small);
    }
    const standin::Query queries[] = {standin::Query::CpuName, standin::Query::CpuCount, standin::Query::CpuCores,
                                      standin::Query::CpuLogicalProcessors};
    std::vector<double> ms[kMachines][4], perProcessor[kMachines][4];
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t m = 0; m < kMachines; ++m)
            for (std::size_t q = 0; q < 4; ++q) {
                const double b = timeAnswer(queries[q], bigRoots[m]);
                const double s = timeAnswer(queries[q], smallRoots[m]);
                if (round < 0) continue;
                ms[m][q].push_back(b);
                perProcessor[m][q].push_back((b / 8192) / (s / 64));
            }
    }
    std::printf("Processor answers on 8,192 processors, %d rounds (in the process; ms, and in brackets the\n"
                "cost of one processor over its cost on a 64-processor twin)\n\n", rounds);
    std::printf("| machine | Name | Count | NumberOfCores | NumberOfLogicalProcessors |\n|:---|---:|---:|---:|---:|\n");
    for (std::size_t m = 0; m < kMachines; ++m) {
        std::printf("| %s |", big[m].what);
        for (std::size_t q = 0; q < 4; ++q) std::printf(" %.2f (%.2f) |", median(ms[m][q]), median(perProcessor[m][q]));
        std::printf("\n");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 200, machineRounds = 15;
    std::string program = STANDIN_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--machine-rounds") == 0) machineRounds = std::max(0, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
    }
    processTable(program, rounds);
    if (machineRounds == 0) return 0;

    std::string pattern = (std::filesystem::temp_directory_path() / "standin-rounds-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("standin_rounds: mkdtemp");
        return 1;
    }
    machineTable(pattern, machineRounds);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}

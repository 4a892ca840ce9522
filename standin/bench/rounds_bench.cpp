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
#include <sys/resource.h>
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

struct Run {
    double ms = 0;
    long peakKiB = 0;
};

// One start of `argv`, its input and output /dev/null, waited for. With
// fork, not posix_spawn: a vfork-like start makes the kernel count this
// process's own peak memory as the child's.
Run runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "standin_rounds: %s did not run to success\n", argv[0]);
        std::exit(1);
    }
    const auto end = Clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void processTable(const std::string& program, int rounds) {
    constexpr std::size_t kCases = std::size(kQueries);
    std::vector<double> trueMs, ms[kCases], ratio[kCases];
    long truePeak = 0, peak[kCases] = {};
    for (int round = -2; round < rounds; ++round) {  // two rounds to warm up
        const Run t = runOnce({"/bin/true"});
        for (std::size_t q = 0; q < kCases; ++q) {
            const Run r = runOnce({program, "-command", std::string(kQueries[q])});
            if (round < 0) continue;
            ms[q].push_back(r.ms);
            ratio[q].push_back(r.ms / t.ms);
            peak[q] = std::max(peak[q], r.peakKiB);
        }
        if (round < 0) continue;
        trueMs.push_back(t.ms);
        truePeak = std::max(truePeak, t.peakKiB);
    }
    std::printf("Whole runs, %d rounds (%s)\n\n", rounds, program.c_str());
    std::printf("| answer | median ms | median ratio to /bin/true | largest peak RSS (KiB) |\n|:---|---:|---:|---:|\n");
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
        {"x86, SMT off (smt/active 0)", 16, 512, 1},
        {"x86, one thread a core, no smt/active", 16, 512, 1, false, true, false},
        {"ARM, 2 packages of 4096 cores (every block read)", 2, 4096, 1, true, true, false},
        {"x86 without topology files (cpuinfo alone)", 16, 256, 2, false, false},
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

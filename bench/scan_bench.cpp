// How the memory and disk scans (and the lines laid out from them) grow
// with the answer: ns per module and per disk for 1 to 100,000 records in
// PowerShell's list layout. Flat per-record figures mean linear growth.

#include <string>

#include <benchmark/benchmark.h>

#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"
#include "memory_answer.h"

namespace {

std::string diskAnswer(long disks) {
    std::string answer = "\r\n";
    for (long i = 0; i < disks; ++i)
        answer += "MediaType    : SSD\r\nFriendlyName : Samsung SSD 970 EVO Plus 1TB\r\nSize         : 1000204886016\r\n\r\n";
    return answer + "\r\n";
}

void perRecord(benchmark::State& state) {
    state.counters["ns_per_record"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // kIsRate | kInvert gives seconds per record; shown in ns below.
}

void MemoryScan(benchmark::State& state) {
    const std::string answer = bench::memoryAnswer(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hw::scanMemory(answer));
    perRecord(state);
}

void MemoryScanAndLine(benchmark::State& state) {
    const std::string answer = bench::memoryAnswer(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(hw::reportLine("Memory:", hw::memoryEntries(hw::scanMemory(answer))));
    perRecord(state);
}

void DiskScan(benchmark::State& state) {
    const std::string answer = diskAnswer(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hw::scanDisks(answer));
    perRecord(state);
}

void DiskScanAndLine(benchmark::State& state) {
    const std::string answer = diskAnswer(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(hw::reportLine("Disk:", hw::diskEntries(hw::scanDisks(answer))));
    perRecord(state);
}

}  // namespace

BENCHMARK(MemoryScan)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(MemoryScanAndLine)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(DiskScan)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(DiskScanAndLine)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK_MAIN();

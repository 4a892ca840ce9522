// The stand-in's answers on this machine: the work inside the process, and
// a whole run of the program as hwglance starts it.

#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "hardware/cpu_parse.h"
#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"
#include "standin/query.h"

extern char** environ;

namespace {

// hwglance's own query texts, in the order it sends them.
constexpr std::string_view kQueries[] = {
    hw::kCpuNameQuery, hw::kCpuCountQuery, hw::kCpuCoresQuery,
    hw::kCpuLogicalProcessorsQuery, hw::kMemoryQuery, hw::kDiskQuery,
};

void InProcess(benchmark::State& state) {
    const std::string_view text = kQueries[state.range(0)];
    const standin::Query query = *standin::queryOf(text);
    for (auto _ : state) benchmark::DoNotOptimize(standin::answer(query, "/"));
    state.SetLabel(std::string(text));
}
BENCHMARK(InProcess)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// Started with its output sent to /dev/null, waited for.
void WholeRun(benchmark::State& state) {
    std::string program = STANDIN_PROGRAM, option = "-command", text(kQueries[state.range(0)]);
    char* argv[] = {program.data(), option.data(), text.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = -1;
        int status = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the stand-in did not answer");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetLabel(text);
}
BENCHMARK(WholeRun)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

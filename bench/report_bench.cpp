// The whole tool, timed from outside as a user meets it:
//  - time to the full report (banner and three lines) with a test double
//    that answers each query after a fixed delay d, against the floor 4d
//    (the processor's four queries, one after another) and a serial run
//    of all six (6d);
//  - the tool's own CPU time and peak resident memory, children excluded,
//    on realistic answers given at once: read while the tool waits for
//    Enter with every line out, from its process CPU clock (all its
//    threads, finished ones included; a child's time is the child's) and
//    VmHWM in /proc/<pid>/status;
//  - with the Linux stand-in: the full report on this machine, and each of
//    the stand-in's six answers.
// Prints Markdown tables. Usage: bench_report [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kAnswers[] = {"cpu-name", "cpu-count", "cpu-cores", "cpu-threads", "memory", "disk"};
const char* const kQueries[] = {
    "Get-WmiObject -Class Win32_Processor | Select  Name",
    "Get-WmiObject -Class Win32_Processor | select Name |measure  | select count",
    "Get-WmiObject -Class Win32_Processor | select NumberOfCores",
    "Get-WmiObject -Class Win32_Processor | select NumberOfLogicalProcessors",
    "Get-WmiObject -Class Win32_PhysicalMemory -Property Capacity,Speed,MemoryType",
    "Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list",
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_report: %s\n", what.c_str());
    std::exit(1);
}

struct Sample {
    double lastLineMs = 0;  // from the start to the last report line
    double cpuMs = 0;       // the tool's own CPU time
    long hwmKiB = 0;        // the tool's peak resident memory
    std::string out;
};

std::vector<char*> environmentWith(std::vector<std::string>& keep, const std::string& path,
                                   const std::string& fixtures) {
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "PATH=", 5) != 0 && std::strncmp(*e, "HWGLANCE_FIXTURES=", 18) != 0)
            keep.emplace_back(*e);
    keep.push_back("PATH=" + path);
    keep.push_back("HWGLANCE_FIXTURES=" + fixtures);
    std::vector<char*> env;
    for (std::string& entry : keep) env.push_back(entry.data());
    env.push_back(nullptr);
    return env;
}

long vmHwmKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return value;
}

// One run of the tool: waits for the banner and the three lines, measures,
// then presses Enter twice.
Sample runTool(const std::string& path, const std::string& fixtures, std::string program = HWGLANCE_TOOL) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) die("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {program.data(), nullptr};
    std::vector<std::string> keep;
    std::vector<char*> env = environmentWith(keep, path, fixtures);

    Sample s;
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) != 0) die("cannot start the tool");
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);

    char buffer[4096];
    while (std::count(s.out.begin(), s.out.end(), '\n') < 4) {
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) die("the tool ended before its report: " + s.out);
        s.out.append(buffer, static_cast<std::size_t>(n));
    }
    s.lastLineMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    clockid_t cpu;
    timespec used{};
    if (clock_getcpuclockid(pid, &cpu) != 0 || clock_gettime(cpu, &used) != 0) die("no CPU clock for the tool");
    s.cpuMs = static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
    s.hwmKiB = vmHwmKiB(pid);

    if (::write(in[1], "\n\n", 2) != 2) die("cannot press Enter");
    ::close(in[1]);
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("the tool failed");
    return s;
}

// Milliseconds for one run of `program -command <query>`, output dropped.
double runOnce(const std::string& program, const char* query) {
    std::string arg0 = program, arg1 = "-command", arg2 = query;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) die("cannot start " + program);
    ::waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(program + " failed on: " + query);
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The realistic answers, each given after `delayMs`.
fs::path fixtures(const fs::path& root, int delayMs) {
    const fs::path dir = root / ("delay-" + std::to_string(delayMs));
    fs::create_directories(dir);
    for (const char* name : kAnswers) {
        fs::copy_file(fs::path(HWGLANCE_FIXTURES_DIR) / (std::string(name) + ".txt"),
                      dir / (std::string(name) + ".txt"), fs::copy_options::overwrite_existing);
        std::ofstream(dir / (std::string(name) + ".delay")) << delayMs;
    }
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path root = fs::temp_directory_path() / ("hwglance-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);

    std::printf("Time to the full report (test double, each answer after d ms; median of %d runs)\n\n", runs);
    std::printf("| d (ms) | last line (ms) | floor 4d (ms) | last line / 4d | last line / 6d "
                "| target 1.05 x 4d + 3 ms | the double's 4 answers alone, serial (ms) | last line / that |\n");
    std::printf("|---:|---:|---:|---:|---:|:---|---:|---:|\n");
    const std::string double_ = std::string(HWGLANCE_DOUBLE_DIR) + "/powershell";
    for (int d : {10, 50, 200}) {
        const fs::path dir = fixtures(root, d);
        std::vector<double> times, chains;
        ::setenv("HWGLANCE_FIXTURES", dir.c_str(), 1);
        for (int r = 0; r < runs; ++r) {
            times.push_back(runTool(HWGLANCE_DOUBLE_DIR, dir).lastLineMs);
            double chain = 0;  // the processor's four queries, started one after another here
            for (int q = 0; q < 4; ++q) chain += runOnce(double_, kQueries[q]);
            chains.push_back(chain);
        }
        const double t = median(times), floor = 4.0 * d, chain = median(chains);
        std::printf("| %d | %.1f | %.0f | %.3f | %.3f | %s (limit %.1f ms) | %.1f | %.3f |\n", d, t, floor, t / floor,
                    t / (6.0 * d), t <= 1.05 * floor + 3 ? "met" : "MISSED", 1.05 * floor + 3, chain, t / chain);
    }

    const fs::path now = fixtures(root, 0);
    std::vector<double> cpu, hwm, whole;
    for (int r = 0; r < runs * 3; ++r) {
        Sample s = runTool(HWGLANCE_DOUBLE_DIR, now);
        cpu.push_back(s.cpuMs);
        hwm.push_back(static_cast<double>(s.hwmKiB));
        whole.push_back(s.lastLineMs);
    }
    std::vector<double> baseCpu, baseHwm;
    for (int r = 0; r < runs * 3; ++r) {
        Sample s = runTool(HWGLANCE_DOUBLE_DIR, now, HWGLANCE_BASELINE);
        baseCpu.push_back(s.cpuMs);
        baseHwm.push_back(static_cast<double>(s.hwmKiB));
    }
    const double cpuMs = median(cpu), hwmMiB = *std::max_element(hwm.begin(), hwm.end()) / 1024;
    std::printf("\nThe tool's own cost (realistic answers given at once; %d runs; children excluded)\n\n", runs * 3);
    std::printf("| figure | value | target |\n|:---|---:|:---|\n");
    std::printf("| CPU time, median (ms) | %.2f | < 2 ms: %s |\n", cpuMs, cpuMs < 2 ? "met" : "MISSED");
    std::printf("| CPU time, largest (ms) | %.2f | |\n", *std::max_element(cpu.begin(), cpu.end()));
    std::printf("| peak resident memory, largest (MiB) | %.2f | < 4 MiB: %s |\n", hwmMiB, hwmMiB < 4 ? "met" : "MISSED");
    std::printf("| time to the full report, median (ms) | %.2f | |\n", median(whole));
    std::printf("| a static program that only prints four lines: CPU time, median (ms) | %.2f | |\n",
                median(baseCpu));
    std::printf("| the same: peak resident memory, largest (MiB) | %.2f | |\n",
                *std::max_element(baseHwm.begin(), baseHwm.end()) / 1024);

    const std::string standin = HWGLANCE_STANDIN_DIR;
    if (!standin.empty() && fs::exists(fs::path(standin) / "powershell")) {
        std::vector<double> report;
        for (int r = 0; r < runs * 3; ++r) report.push_back(runTool(standin, now).lastLineMs);
        std::printf("\nWith the Linux stand-in on this machine (median of %d runs)\n\n", runs * 3);
        std::printf("| run | time (ms) | target |\n|:---|---:|:---|\n");
        std::printf("| the full report | %.2f | |\n", median(report));
        for (const char* query : kQueries) {
            std::vector<double> t;
            for (int r = 0; r < runs * 3; ++r) t.push_back(runOnce(standin + "/powershell", query));
            const double m = median(t), worst = *std::max_element(t.begin(), t.end());
            std::string name;  // a table cell: its bars escaped
            for (const char* c = query; *c != '\0'; ++c) {
                if (*c == '|') name += '\\';
                name += *c;
            }
            std::printf("| `%s` | %.2f (largest %.2f) | < 5 ms: %s |\n", name.c_str(), m, worst,
                        m < 5 ? "met" : "MISSED");
        }
        std::printf("\nThe report on this machine:\n\n```\n%s```\n", runTool(standin, now).out.c_str());
    } else {
        std::printf("\n(no Linux stand-in built: its rows are left out)\n");
    }
    fs::remove_all(root);
    return 0;
}

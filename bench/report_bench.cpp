// The whole tool and its neighbours, timed from outside as a user meets
// them, in one interleaved run: each round starts every case once, in turn
// (A, B, C, A, B, C, ...), so a machine whose speed drifts slows them all
// alike. Each case's time is also divided by the same round's `/bin/true`
// and by the same round's four starts of a static C program in a row (the
// processor worker's four queries can take no less); the medians of those
// per-round ratios are what a noisy machine cannot fake.
//
// For the tool, a run lasts from its start to its fourth line (banner and
// three report lines); then, while it waits for Enter, the bench reads its
// process CPU clock (every thread, finished ones included; its children are
// processes of their own and not in it) and VmHWM, and presses Enter.
// Programs that end on their own are timed to their end.
//
// Prints Markdown tables.
// Usage: bench_report [rounds] [stand-in bench output]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hardware/cpu_parse.h"
#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"
#include "memory_answer.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// hwglance's queries in the order it sends them; the first four are the
// processor worker's, one after another.
const std::string_view kQueries[] = {
    hw::kCpuNameQuery, hw::kCpuCountQuery, hw::kCpuCoresQuery,
    hw::kCpuLogicalProcessorsQuery, hw::kMemoryQuery, hw::kDiskQuery,
};
const char* const kAnswerNames[] = {"cpu-name", "cpu-count", "cpu-cores", "cpu-threads", "memory", "disk"};

constexpr int kTimeoutMs = 60'000;  // no run here should come near it
constexpr long kBigMemoryModules = 100'000;
constexpr const char* kBigMemoryModulesText = "100,000";

fs::path gRoot;  // the bench's own temporary folder, removed on every way out

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_report: %s\n", what.c_str());
    std::error_code ignored;
    if (!gRoot.empty()) fs::remove_all(gRoot, ignored);
    std::exit(1);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// One run of a case.
struct Run {
    double ms = 0;      // wall time: to the end, or for the tool to its fourth line
    double cpuMs = -1;  // CPU time where the case reads it
    long hwmKiB = -1;   // peak resident memory where the case reads it
    int status = 0;     // the wait status of the process that ended last
};

using Args = std::vector<std::string>;

std::vector<char*> pointers(Args& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// This environment with PATH and HWGLANCE_FIXTURES set anew.
Args environmentWith(const std::string& path, const std::string& fixtures) {
    Args env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "PATH=", 5) != 0 && std::strncmp(*e, "HWGLANCE_FIXTURES=", 18) != 0)
            env.emplace_back(*e);
    env.push_back("PATH=" + path);
    env.push_back("HWGLANCE_FIXTURES=" + fixtures);
    return env;
}

Args currentEnvironment() {
    Args env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

// Starts args[0], an absolute path, with `in` and `out` as its standard
// input and output (/dev/null where -1) and /dev/null as its standard error.
pid_t start(std::vector<char*>& argv, std::vector<char*>& env, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) die(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
    return pid;
}

// Waits at most kTimeoutMs for the child to end; a child still running then
// is killed and the bench gives up.
int finish(pid_t pid, rusage& usage) {
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0) die("pidfd_open");
    pollfd ended{handle, POLLIN, 0};
    const int ready = ::poll(&ended, 1, kTimeoutMs);
    ::close(handle);
    if (ready <= 0) ::kill(pid, SIGKILL);
    int status = 0;
    if (::wait4(pid, &status, 0, &usage) != pid) die("wait4");
    if (ready <= 0) die("a run took longer than " + std::to_string(kTimeoutMs / 1000) + " s");
    return status;
}

bool succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A program that ends on its own, output dropped: wall time to its end and
// its CPU time from wait4 (its own and that of the children it waited for).
Run runProgram(Args args, Args env) {
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    Run run;
    rusage usage{};
    const Clock::time_point begin = Clock::now();
    run.status = finish(start(argv, envp, -1, -1), usage);
    run.ms = msSince(begin);
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return run;
}

// `program -command <query>` for each query, one after another, as the
// processor worker runs them.
Run runInARow(const std::string& program, const std::vector<std::string_view>& queries, Args env) {
    std::vector<Args> all;
    for (std::string_view query : queries) all.push_back({program, "-command", std::string(query)});
    std::vector<std::vector<char*>> argvs;
    for (Args& args : all) argvs.push_back(pointers(args));
    std::vector<char*> envp = pointers(env);
    Run run;
    run.cpuMs = 0;
    const Clock::time_point begin = Clock::now();
    for (std::vector<char*>& argv : argvs) {
        rusage usage{};
        run.status = finish(start(argv, envp, -1, -1), usage);
        if (!succeeded(run.status)) die(program + " failed on: " + argv[2]);
        run.cpuMs += ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    run.ms = msSince(begin);
    return run;
}

long vmHwmKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long value = -1;
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

// One run of the tool (or of a program that stands for it): time to the
// fourth line, then its own CPU time and peak memory while it waits for
// Enter, then Enter twice.
Run runTool(const std::string& program, Args env, std::string* report = nullptr) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) die("pipe");
    Args args{program};
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    std::string text;
    text.reserve(4096);
    Run run;

    const Clock::time_point begin = Clock::now();
    const pid_t pid = start(argv, envp, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    char buffer[4096];
    while (std::count(text.begin(), text.end(), '\n') < 4) {
        pollfd readable{out[0], POLLIN, 0};
        if (::poll(&readable, 1, kTimeoutMs) <= 0) {
            ::kill(pid, SIGKILL);
            die(program + " gave no full report in time: " + text);
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) die(program + " ended before its report: " + text);
        text.append(buffer, static_cast<std::size_t>(n));
    }
    run.ms = msSince(begin);

    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) die("no CPU clock for " + program);
    run.cpuMs = static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
    run.hwmKiB = vmHwmKiB(pid);

    if (::write(in[1], "\n\n", 2) != 2) die("cannot press Enter");
    ::close(in[1]);
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    rusage usage{};
    run.status = finish(pid, usage);
    if (!succeeded(run.status)) die(program + " failed");
    if (report != nullptr) *report = text;
    return run;
}

// Peak resident memory of a program that ends too soon to be read from
// /proc while it runs: ptrace stops it at its exit, while its memory is
// still there. wait4's ru_maxrss would not do: the kernel counts in the
// memory the child had before its exec as well, which after posix_spawn is
// this bench's own.
long hwmAtExitKiB(Args args) {
    std::vector<char*> argv = pointers(args);
    const pid_t pid = ::fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 ||
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    // The first stop comes after the exec; from there on, stop at the exit too.
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) die("cannot trace " + args[0]);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long hwm = -1;
    while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        long pass = 0;  // a signal of the program's own goes on to it
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            hwm = vmHwmKiB(pid);
        else
            pass = WSTOPSIG(status);
        ::ptrace(PTRACE_CONT, pid, nullptr, pass);
    }
    if (!succeeded(status) || hwm < 0) die(args[0] + " failed under trace");
    return hwm;
}

// An absolute path to `name` from the absolute PATH entries (a relative one
// would pick up whatever the working folder holds), or empty.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream entries(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(entries, dir, ':')) {
        if (dir.empty() || dir[0] != '/') continue;
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The realistic answers, each given after `delayMs`, in a folder of its own.
fs::path fixtures(const std::string& name, int delayMs) {
    const fs::path dir = gRoot / name;
    fs::create_directories(dir);
    for (const char* answer : kAnswerNames) {
        fs::copy_file(fs::path(HWGLANCE_FIXTURES_DIR) / (std::string(answer) + ".txt"),
                      dir / (std::string(answer) + ".txt"), fs::copy_options::overwrite_existing);
        if (delayMs > 0) std::ofstream(dir / (std::string(answer) + ".delay")) << delayMs;
    }
    return dir;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Case {
    std::string name;
    std::function<Run()> run;
    std::vector<Run> runs;
    std::size_t floor = 0;  // the case whose time this one's is fairest divided by
    bool listed = true;     // in the table of whole processes
};

std::vector<double> times(const Case& c) {
    std::vector<double> t;
    for (const Run& r : c.runs) t.push_back(r.ms);
    return t;
}

// The median of this case's time over the other's, round by round.
double pairedRatio(const Case& c, const Case& by) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < c.runs.size(); ++r) ratios.push_back(c.runs[r].ms / by.runs[r].ms);
    return median(ratios);
}

double medianCpu(const Case& c) {
    std::vector<double> cpu;
    for (const Run& r : c.runs) cpu.push_back(r.cpuMs);
    return median(cpu);
}

long largestHwm(const Case& c) {
    long hwm = -1;
    for (const Run& r : c.runs) hwm = std::max(hwm, r.hwmKiB);
    return hwm;
}

std::string cell(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

// A table cell: its bars escaped.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// The rows of the stand-in bench's table for 8,192 processors ("| machine |
// ms (ratio) | ..." for its four processor answers, under a heading that
// names them), each as its machine and its slowest answer, and whether that
// is under 20 ms.
struct Row {
    std::string text;
    bool met = false;
};
std::vector<Row> processorRows(const std::string& file) {
    std::vector<Row> rows;
    std::ifstream in(file);
    std::string line;
    bool inTable = false;  // the table under the heading that names 8,192 processors
    while (std::getline(in, line)) {
        if (line.find("8,192 processors") != std::string::npos) inTable = true;
        if (!inTable || !line.starts_with("| ") || line.starts_with("| machine")) continue;
        std::vector<std::string> cells;
        std::istringstream fields(line.substr(2));
        for (std::string c; std::getline(fields, c, '|');) cells.push_back(c);
        if (cells.size() < 5) continue;
        double slowest = -1;
        for (std::size_t i = 1; i < cells.size(); ++i) {
            char* end = nullptr;
            const double ms = std::strtod(cells[i].c_str(), &end);
            if (end != cells[i].c_str()) slowest = std::max(slowest, ms);
        }
        if (slowest < 0) continue;
        std::string machine = cells[0];
        while (!machine.empty() && machine.back() == ' ') machine.pop_back();
        rows.push_back({machine + ": slowest answer " + cell("%.2f", slowest) + " ms", slowest < 20});
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string standinBenchOutput = argc > 2 ? argv[2] : "";

    std::string folder = (fs::temp_directory_path() / "hwglance-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) die("mkdtemp");
    gRoot = folder;

    const std::string tool = HWGLANCE_TOOL;
    const std::string doubleDir = HWGLANCE_DOUBLE_DIR, fixedDir = HWGLANCE_FIXED_DIR;
    const std::string standinDir = HWGLANCE_STANDIN_DIR;
    const bool haveStandin = !standinDir.empty() && fs::exists(fs::path(standinDir) / "powershell");
    const std::vector<std::string_view> processorQueries(kQueries, kQueries + 4);

    const fs::path now = fixtures("now", 0);
    const fs::path big = fixtures("big", 0);
    {
        std::ofstream(big / "memory.txt", std::ios::binary) << bench::memoryAnswer(kBigMemoryModules);
    }
    const double bigMB = static_cast<double>(fs::file_size(big / "memory.txt")) / 1e6;

    // The cases, in the order each round runs them. `/bin/true` and the four
    // static starts are the floors every case is divided by; `/bin/sh -c
    // true` is the fair floor of a peer that the shell runs.
    std::vector<Case> cases;
    auto add = [&cases](std::string name, std::function<Run()> run) {
        cases.push_back({std::move(name), std::move(run), {}, 0, true});
        return cases.size() - 1;
    };
    const std::size_t trueCase = add("`/bin/true`", [] { return runProgram({"/bin/true"}, currentEnvironment()); });
    const std::size_t floorCase = add("4 starts in a row of a static C program (`bench/fixed_answer.c`)", [&] {
        return runInARow(fixedDir + "/powershell", processorQueries, currentEnvironment());
    });
    const std::size_t shTrueCase =
        add("`/bin/sh -c true`", [] { return runProgram({"/bin/sh", "-c", "true"}, currentEnvironment()); });

    // The tool with its stand-in, as this build links them, and, where
    // HWGLANCE_BENCH_PACKAGE names the folder of another build's tool and
    // stand-in (the Debian package's, unpacked by bench/run.sh), those too,
    // in the same rounds.
    struct Standin {
        std::string label, standin, tool, dir;
        std::size_t report = 0;
        std::vector<std::size_t> answers;
        std::vector<long> hwm;
    };
    std::vector<Standin> standins;
    if (haveStandin) standins.push_back({"the stand-in", "the stand-in", tool, standinDir, 0, {}, {}});
    if (const char* package = std::getenv("HWGLANCE_BENCH_PACKAGE"); package != nullptr && *package != 0) {
        if (!fs::exists(fs::path(package) / "hwglance") || !fs::exists(fs::path(package) / "powershell"))
            die(std::string("HWGLANCE_BENCH_PACKAGE: no hwglance and powershell in ") + package);
        standins.push_back({"the package's tool and stand-in", "the package's stand-in", std::string(package) + "/hwglance",
                            package, 0, {}, {}});
    }
    for (Standin& s : standins) {
        s.report = add("full report, " + s.label, [&s, &now] { return runTool(s.tool, environmentWith(s.dir, now)); });
        for (std::string_view query : kQueries)
            s.answers.push_back(add("one answer of " + s.standin + ": `" + escaped(query) + "`", [&s, query] {
                Run run = runProgram({s.dir + "/powershell", "-command", std::string(query)}, currentEnvironment());
                if (!succeeded(run.status)) die(s.standin + " failed on: " + std::string(query));
                return run;
            }));
    }
    add("full report, the static C answers (`bench/fixed_answer.c`)", [&] {
        return runTool(tool, environmentWith(fixedDir, now));
    });
    add("full report, the test double (static), realistic answers at once", [&] {
        return runTool(tool, environmentWith(doubleDir, now));
    });
    add("a static program that prints four lines and waits for Enter", [&] {
        return runTool(HWGLANCE_BASELINE, environmentWith(doubleDir, now));
    });
    const std::size_t bigReport = add("full report, the test double, a " + cell("%.0f", bigMB) + " MB memory answer (" +
                                          kBigMemoryModulesText + " modules)",
                                      [&] { return runTool(tool, environmentWith(doubleDir, big)); });

    // The tool against the double answering after d ms, each paired with
    // the double's own four processor answers in a row, for the floor 4d.
    struct Delayed {
        int d;
        std::size_t report, chain;
    };
    std::vector<Delayed> delayed;
    for (int d : {10, 50, 200}) {
        const fs::path dir = fixtures("delay-" + std::to_string(d), d);
        const std::string ms = std::to_string(d) + " ms";
        const std::size_t report = add("full report, the test double answering after " + ms,
                                       [&tool, &doubleDir, dir] { return runTool(tool, environmentWith(doubleDir, dir)); });
        const std::size_t chain = add("the double's four processor answers in a row, after " + ms,
                                      [&doubleDir, &processorQueries, dir] {
                                          return runInARow(doubleDir + "/powershell", processorQueries,
                                                           environmentWith(doubleDir, dir));
                                      });
        cases[report].listed = cases[chain].listed = false;
        delayed.push_back({d, report, chain});
    }

    // What a user would run instead, where it is installed.
    std::vector<std::string> missing;
    const std::string lscpu = findProgram("lscpu"), lsblk = findProgram("lsblk");
    if (!lscpu.empty() && !lsblk.empty()) {
        // The two paths go in as the script's arguments, never into its text.
        const std::size_t peer = add("`lscpu; lsblk -d` (through `/bin/sh -c`)", [=] {
            return runProgram({"/bin/sh", "-c", "\"$1\"; \"$2\" -d", "sh", lscpu, lsblk}, currentEnvironment());
        });
        cases[peer].floor = shTrueCase;
    } else {
        missing.push_back("`lscpu; lsblk -d`");
    }
    for (const Args& peer : {Args{"hwinfo", "--short"}, Args{"lshw", "-short"}, Args{"inxi", "-C", "-m", "-D"}}) {
        std::string shown;
        for (const std::string& word : peer) shown += (shown.empty() ? "" : " ") + word;
        Args args = peer;
        args[0] = findProgram(peer[0]);
        if (args[0].empty()) {
            missing.push_back("`" + shown + "`");
            continue;
        }
        add("`" + shown + "`", [args] { return runProgram(args, currentEnvironment()); });
    }

    // One unrecorded round first: caches, page tables, the stand-in's files.
    for (Case& c : cases) c.run();
    for (int r = 0; r < rounds; ++r)
        for (Case& c : cases) c.runs.push_back(c.run());

    // Peak memory of the programs that end on their own, apart from the
    // timed rounds: the trace that reads it slows them.
    for (Standin& s : standins)
        for (std::size_t a = 0; a < s.answers.size(); ++a) {
            long hwm = -1;
            for (int r = 0; r < std::min(rounds, 5); ++r)
                hwm = std::max(hwm, hwmAtExitKiB({s.dir + "/powershell", "-command", std::string(kQueries[a])}));
            s.hwm.push_back(hwm);
        }
    long trueHwm = -1, fixedHwm = -1;
    for (int r = 0; r < std::min(rounds, 5); ++r) {
        trueHwm = std::max(trueHwm, hwmAtExitKiB({"/bin/true"}));
        fixedHwm = std::max(fixedHwm, hwmAtExitKiB({fixedDir + "/powershell", "-command", std::string(kQueries[0])}));
    }

    const Case& trueRuns = cases[trueCase];
    const Case& floorRuns = cases[floorCase];
    auto mib = [](long kib) { return kib < 0 ? std::string() : cell("%.2f", static_cast<double>(kib) / 1024); };

    std::printf("Whole processes, interleaved: %d rounds, every case once a round, in this order. "
                "Ratios are per round, then their median.\n\n",
                rounds);
    std::printf("| case | median (ms) | min (ms) | ÷ `/bin/true` | ÷ 4 static C starts | CPU, median (ms) "
                "| peak RSS, largest (MiB) |\n");
    std::printf("|:---|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::vector<double> t = times(c);
        std::string byTrue = cell("%.2f", pairedRatio(c, trueRuns));
        if (!c.listed) continue;
        if (c.floor != trueCase)
            byTrue += " (÷ " + cases[c.floor].name + ": " + cell("%.3f", pairedRatio(c, cases[c.floor])) + ")";
        long hwm = largestHwm(c);
        for (const Standin& s : standins)
            for (std::size_t a = 0; a < s.answers.size(); ++a)
                if (s.answers[a] == i) hwm = s.hwm[a];
        if (i == trueCase) hwm = trueHwm;
        if (i == floorCase) hwm = fixedHwm;
        int failed = 0;
        for (const Run& r : c.runs) failed += succeeded(r.status) ? 0 : 1;
        std::printf("| %s%s | %.2f | %.2f | %s | %.2f | %.2f | %s |\n", c.name.c_str(),
                    failed > 0 ? (" (failed in " + std::to_string(failed) + " rounds)").c_str() : "", median(t),
                    *std::min_element(t.begin(), t.end()), byTrue.c_str(), pairedRatio(c, floorRuns), medianCpu(c),
                    mib(hwm).c_str());
    }
    for (const std::string& peer : missing) std::printf("\n%s: not installed here, left out.\n", peer.c_str());

    std::printf("\nTime to the full report against its floor 4d (the test double answering each query after d ms)\n\n");
    std::printf("| d (ms) | median (ms) | min (ms) | median / 4d | median / 6d | ÷ the double's 4 answers in a row "
                "| target 1.05 × 4d + 3 ms |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|:---|\n");
    for (const Delayed& row : delayed) {
        const std::vector<double> t = times(cases[row.report]);
        const double m = median(t), floor = 4.0 * row.d;
        std::printf("| %d | %.1f | %.1f | %.3f | %.3f | %.3f | %s (limit %.1f ms) |\n", row.d, m,
                    *std::min_element(t.begin(), t.end()), m / floor, m / (6.0 * row.d),
                    pairedRatio(cases[row.report], cases[row.chain]), verdict(m <= 1.05 * floor + 3).c_str(),
                    1.05 * floor + 3);
    }

    std::printf("\nThe figures the project tracks\n\n| figure | this run | target | |\n|:---|---:|:---|:---|\n");
    for (const Standin& s : standins) {
        const double report = pairedRatio(cases[s.report], trueRuns);
        std::printf("| full report with %s, median, ÷ `/bin/true` | %.2f× | ≤ 5× | %s |\n", s.label.c_str(), report,
                    verdict(report <= 5).c_str());
        double least = 1e9, most = 0;
        long hwmLeast = 1L << 40, hwmMost = 0;
        for (std::size_t a = 0; a < s.answers.size(); ++a) {
            const double ratio = pairedRatio(cases[s.answers[a]], trueRuns);
            least = std::min(least, ratio);
            most = std::max(most, ratio);
            hwmLeast = std::min(hwmLeast, s.hwm[a]);
            hwmMost = std::max(hwmMost, s.hwm[a]);
        }
        std::printf("| one answer of %s ÷ `/bin/true` (the six queries) | %.2f–%.2f× | ≤ 1.0× | %s |\n",
                    s.standin.c_str(), least, most, verdict(most <= 1.0).c_str());
        const double cpu = medianCpu(cases[s.report]);
        std::printf("| the tool's own CPU time (all its threads, not its children; with %s, median) "
                    "| %.2f ms | < 2 ms | %s |\n",
                    s.label.c_str(), cpu, verdict(cpu < 2).c_str());
        std::printf("| peak RSS of %s's answers (the six queries) | %s–%s MiB | ≤ 1 MiB | %s |\n", s.standin.c_str(),
                    mib(hwmLeast).c_str(), mib(hwmMost).c_str(), verdict(hwmMost <= 1024).c_str());
    }
    if (!haveStandin) {
        std::printf("| the stand-in's figures | not measured: no stand-in built | | |\n");
    }
    if (standinBenchOutput.empty()) {
        std::printf("| processor answer with 8,192 processors | not measured: the stand-in's bench is not built "
                    "| < 20 ms | |\n");
    } else {
        const std::vector<Row> rows = processorRows(standinBenchOutput);
        if (rows.empty())
            std::printf("| processor answer with 8,192 processors | not measured: no 8192 row in the stand-in's "
                        "bench | < 20 ms | |\n");
        for (const Row& row : rows)
            std::printf("| processor answer with 8,192 processors (the stand-in's bench) | `%s` | < 20 ms | %s |\n",
                        escaped(row.text).c_str(), verdict(row.met).c_str());
    }
    const double bigHwm = static_cast<double>(largestHwm(cases[bigReport])) / 1024;
    std::printf("| tool peak RSS for a %s-record (%.0f MB) memory answer | %.1f MiB | ≤ 45 MiB | %s |\n",
                kBigMemoryModulesText, bigMB, bigHwm, verdict(bigHwm <= 45).c_str());

    if (haveStandin) {
        std::string report;
        runTool(tool, environmentWith(standinDir, now), &report);
        std::printf("\nThe report on this machine, with the stand-in:\n\n```\n%s```\n", report.c_str());
    } else {
        std::printf("\n(no Linux stand-in built: its rows are left out)\n");
    }
    fs::remove_all(gRoot);
    return 0;
}

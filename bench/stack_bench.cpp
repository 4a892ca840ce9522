// How deep each report worker's stack goes. Each worker runs, as in the
// tool, after its start token, on a thread whose stack this program maps
// itself and fills with a pattern; the lowest byte no longer holding the
// pattern marks the deepest the worker went. That counts everything the
// thread's stack holds: the thread's own control block and static TLS at
// its top (as for the tool's threads), and the runner's child where it
// starts by vfork, which runs on this stack between its start and its
// exec (otherwise it has a stack of its own).
//   bench_stack [runs]   (20 by default; the deepest of all runs is shown)

#include <sys/mman.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "console/console.h"
#include "hardware/channel.h"
#include "hardware/cpu.h"
#include "hardware/disk.h"
#include "hardware/memory.h"
#include "hardware/worker_thread.h"
#include "powershell/runner.h"

namespace {

constexpr std::size_t kRoom = 4 << 20;
constexpr unsigned char kPattern = 0xA5;

struct Job {
    void (*work)(hw::Channel&);
    hw::Channel ch;
};

void* runJob(void* job) {
    Job& mine = *static_cast<Job*>(job);
    mine.work(mine.ch);
    return nullptr;
}

// Bytes of its stack one run of `work` took; 0 when the run failed.
std::size_t depthOf(void (*work)(hw::Channel&)) {
    void* stack = ::mmap(nullptr, kRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return 0;
    std::memset(stack, kPattern, kRoom);
    Job job{work, {}};
    pthread_attr_t attributes;
    pthread_t thread;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstack(&attributes, stack, kRoom);
    const bool started = ::pthread_create(&thread, &attributes, runJob, &job) == 0;
    ::pthread_attr_destroy(&attributes);
    if (started) {
        job.ch.send(1);
        ::pthread_join(thread, nullptr);
    }
    const auto* bytes = static_cast<const unsigned char*>(stack);
    std::size_t untouched = 0;
    while (untouched < kRoom && bytes[untouched] == kPattern) ++untouched;
    ::munmap(stack, kRoom);
    return started ? kRoom - untouched : 0;
}

void cpu(hw::Channel& ch) { hw::cpuWorker(ch); }
void memory(hw::Channel& ch) {
    std::string Memory;
    hw::memoryWorker(ch, Memory);
}
void disk(hw::Channel& ch) {
    std::string Disk;
    hw::diskWorker(ch, Disk);
}

struct Source {
    std::string name;
    std::string path;      // PATH for the workers
    std::string fixtures;  // the test double's answers
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    console::prepare();
    ps::prepare();

    const std::string scratch = [] {
        char name[] = "/tmp/hwglance-stack-XXXXXX";
        return std::string(::mkdtemp(name) != nullptr ? name : "/tmp");
    }();
    // A double that fails every query: its answers' folder has a status file for each.
    for (const char* name : {"cpu-name", "cpu-count", "cpu-cores", "cpu-threads", "memory", "disk"})
        if (FILE* f = std::fopen((scratch + "/" + name + ".status").c_str(), "w")) {
            std::fputs("1", f);
            std::fclose(f);
        }
    std::vector<Source> sources;
    if (std::string(HWGLANCE_STANDIN_DIR) != "") sources.push_back({"the stand-in", HWGLANCE_STANDIN_DIR, ""});
    sources.push_back({"the test double, realistic answers", HWGLANCE_DOUBLE_DIR, HWGLANCE_FIXTURES_DIR});
    sources.push_back({"the test double, every query failing", HWGLANCE_DOUBLE_DIR, scratch});
    sources.push_back({"no powershell on PATH", scratch, ""});

    struct Worker {
        const char* name;
        void (*work)(hw::Channel&);
    };
    const Worker workers[] = {{"CPU", cpu}, {"Memory", memory}, {"Disk", disk}};

    // The workers' lines go nowhere.
    const int out = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    std::printf("Deepest stack of each worker, %d runs (bytes; the tool gives each %zu)\n\n", runs,
                hw::kWorkerStackBytes);
    std::printf("| powershell | CPU | Memory | Disk |\n|:---|---:|---:|---:|\n");
    std::size_t deepest = 0;
    for (const Source& source : sources) {
        ::setenv("PATH", source.path.c_str(), 1);
        ::setenv("HWGLANCE_FIXTURES", source.fixtures.c_str(), 1);
        std::printf("| %s |", source.name.c_str());
        for (const Worker& worker : workers) {
            std::size_t most = 0;
            std::fflush(stdout);
            ::dup2(null, STDOUT_FILENO);
            for (int run = 0; run < runs; ++run) {
                const std::size_t depth = depthOf(worker.work);
                if (depth > most) most = depth;
            }
            ::dup2(out, STDOUT_FILENO);
            if (most > deepest) deepest = most;
            std::printf(" %zu |", most);
        }
        std::printf("\n");
    }
    std::printf("\nDeepest of all: %zu bytes (%.1f KiB), %.1f%% of the worker's stack\n", deepest, deepest / 1024.0,
                100.0 * static_cast<double>(deepest) / static_cast<double>(hw::kWorkerStackBytes));
    for (const char* name : {"cpu-name", "cpu-count", "cpu-cores", "cpu-threads", "memory", "disk"})
        std::remove((scratch + "/" + name + ".status").c_str());
    ::rmdir(scratch.c_str());
}

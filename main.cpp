// hwglance: the machine's processor, memory modules and disks at a glance,
// as Windows PowerShell reports them.

#include <string>
#include <string_view>

#include "console/console.h"
#include "hardware/channel.h"
#include "hardware/cpu.h"
#include "hardware/disk.h"
#include "hardware/memory.h"
#include "hardware/worker_thread.h"
#include "powershell/runner.h"

namespace {

constexpr std::string_view kBanner =
    "查看硬件(CPU、内存、硬盘)小工具     -- made in Varnello(2022年3月26日)\n";

// Starts a worker on a thread of its own and hands it its start token; the
// send returns once the worker has taken it. Where no thread can be started
// even after a wait, the worker's line shows its label alone, printed here,
// so that every run prints all three lines.
template <typename Work>
void startWorker(hw::Channel& ch, std::string_view labelLine, Work& work) {
    if (!hw::startThread([](void* w) { (*static_cast<Work*>(w))(); }, &work)) {
        console::writeLine(labelLine);
        return;
    }
    ch.send(1);
}

// The end, after the user's Enter or at a line that cannot be written: no
// child left half-started, then the console's end, which gives the status.
[[noreturn]] void end() {
    ps::stopStarting();
    console::endProcess();
}

}  // namespace

int main() {
    console::prepare(end);
    ps::prepare();

    hw::Channel ch;
    std::string Memory;
    std::string Disk;

    // The workers live in this frame, which lasts until the process ends.
    auto cpu = [&ch] { hw::cpuWorker(ch); };
    auto memory = [&ch, &Memory] { hw::memoryWorker(ch, Memory); };
    auto disk = [&ch, &Disk] { hw::diskWorker(ch, Disk); };

    console::writeLine(kBanner);
    startWorker(ch, hw::kCpuLabelLine, cpu);
    startWorker(ch, hw::kMemoryLabelLine, memory);
    startWorker(ch, hw::kDiskLabelLine, disk);

    console::waitForEnter();
    // The workers still use `ch` and the accumulators: end here, before this
    // frame goes, without waiting for them.
    end();
}

// hwglance: the machine's processor, memory modules and disks at a glance,
// as Windows PowerShell reports them.

#include <string>
#include <thread>
#include <utility>

#include "console/console.h"
#include "hardware/channel.h"
#include "hardware/cpu.h"
#include "hardware/disk.h"
#include "hardware/memory.h"
#include "powershell/runner.h"

namespace {

constexpr std::string_view kBanner =
    "查看硬件(CPU、内存、硬盘)小工具     -- made in Varnello(2022年3月26日)\n";

// Starts a detached worker and hands it its start token; the send returns
// once the worker has taken it. A worker that cannot be started (no thread
// or no memory left) gets none.
template <typename Work>
void startWorker(hw::Channel& ch, Work work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (...) {
        return;
    }
    ch.send(1);
}

}  // namespace

int main() {
    console::prepare();
    ps::prepare();

    hw::Channel ch;
    std::string Memory;
    std::string Disk;

    console::writeLine(kBanner);
    startWorker(ch, [&ch] { hw::cpuWorker(ch); });
    startWorker(ch, [&ch, &Memory] { hw::memoryWorker(ch, Memory); });
    startWorker(ch, [&ch, &Disk] { hw::diskWorker(ch, Disk); });

    console::waitForEnter();
    // The workers still use `ch` and the accumulators: end here, before this
    // frame goes, without waiting for them.
    ps::stopStarting();
    console::endProcess();
}

/*
 * Waits for the start token, runs the disk query and lays out the answer as the printed line.
 */
#include "hardware/disk.h"

#include "hardware/disk_parse.h"
#include "hardware/worker.h"
#include "powershell/runner.h"

namespace hw {

namespace {

DiskReport getHardwareHardDiskForPS() {
    std::string diskUN = ps::PSCommandOutputNoSplit(kDiskQuery).text;  // empty on error
    return scanDisks(diskUN);
}

}  // namespace

void diskWorker(Channel& ch, std::string& Disk) noexcept {
    printLine(kDiskLabelLine, [&] {
        ch.receive();
        // Each entry ends in a comma; reportLine cuts the last one.
        Disk += diskEntries(getHardwareHardDiskForPS());
        return reportLine("Disk:", Disk);
    });
}

}  // namespace hw

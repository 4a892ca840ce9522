#include "hardware/disk.h"

#include "console/console.h"
#include "powershell/runner.h"

namespace hw {

DiskReport getHardwareHardDiskForPS() {
    std::string diskUN = ps::PSCommandOutputNoSplit(kDiskQuery).text;  // empty on error
    return scanDisks(diskUN);
}

void diskWorker(Channel& ch, std::string& Disk) {
    ch.receive();
    Disk += diskEntries(getHardwareHardDiskForPS());
    console::writeLine(reportLine("Disk:", Disk));
}

}  // namespace hw

/*
 * Reads the disk list in one pass, telling where a record ends by counting recognised lines, and
 * formats the completed records.
 */
#include "hardware/disk_parse.h"

namespace hw {

DiskReport scanDisks(std::string_view diskUN) {
    DiskReport report;
    int c = 0;
    long j = 0;
    for (std::string_view line : AnswerLines(diskUN)) {
        if (line.find("MediaType") != std::string_view::npos) {
            report.MediaType.store(j, std::string(fieldValue(line)));
            ++c;
        } else if (line.find("FriendlyName") != std::string_view::npos) {
            // The name is not kept, but its line must count for the record to reach three.
            ++c;
        } else if (line.find("Size") != std::string_view::npos) {
            report.Sizen.store(j, wholeGiB(fieldValue(line)));
            ++c;
        }
        if (c == 3) {
            c = 0;
            ++j;
        }
    }
    // j counts completed records: two disks give 1, none gives -1, and diskEntries then returns
    // empty text.
    report.last = j - 1;
    return report;
}

std::string diskEntries(const DiskReport& report) {
    std::string entries;
    for (long i = 0; i <= report.last; ++i) {
        entries += std::to_string(report.Sizen.at(i));
        entries += "GB ";
        entries += report.MediaType.at(i);
        entries += ',';
    }
    return entries;
}

}  // namespace hw

// The disk scan of any answer: the last index is what the counted lines
// say, and the printed line has exactly that many entries, each well formed
// from the lists, reading no entry that is not there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/reference.h"
#include "fuzz/report_line.h"
#include "hardware/disk_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const hw::DiskReport report = hw::scanDisks(answer);

    long counted = 0;  // "MediaType", "FriendlyName" and "Size" lines; three make a record
    for (std::string_view line : ref::lines(answer))
        if (ref::has(line, "MediaType") || ref::has(line, "FriendlyName") || ref::has(line, "Size")) ++counted;
    ref::check(report.last == counted / 3 - 1, "the last index counts the complete records");

    const std::string Disk = hw::diskEntries(report);
    const std::string line = hw::reportLine("Disk:", Disk);
    LineReader read(line, "Disk:");
    for (long i = 0; i <= report.last; ++i) {
        if (i > 0) read.expect(",");
        read.gib();
        read.expect("GB ");
        const std::string media = report.MediaType.at(i);
        ref::check(media.find(':') == std::string::npos && ref::trim(media) == media,
                   "media type is a field value");
        read.expect(media);
    }
    read.end();
    ref::check(Disk == line.substr(5, line.size() - 6) + (report.last >= 0 ? "," : ""),
               "the accumulator holds the entries and the final comma");
    return 0;
}

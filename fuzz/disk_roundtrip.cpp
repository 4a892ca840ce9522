// Disks of known media type, name and size, written as a Get-PhysicalDisk
// list with extra lines mixed in, read back as exactly those values (a name
// that holds "Size" still counts once, as the name), and the line shows
// exactly those disks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/layout.h"
#include "fuzz/reference.h"
#include "hardware/disk_parse.h"

namespace {

struct Disk {
    std::string media;
    std::string name;
    std::uint64_t size;
};

// Fuzzed text fit for a property value: one line, no colon, trimmed.
std::string value(FuzzedDataProvider& in) {
    std::string text = in.ConsumeRandomLengthString(40);
    std::erase(text, '\n');
    std::erase(text, ':');
    return std::string(ref::trim(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<Disk> disks(in.ConsumeIntegralInRange<std::size_t>(0, 12));
    static const char* const kMedia[] = {"SSD", "HDD", "SCM", "Unspecified"};
    for (Disk& d : disks) {
        d.media = in.ConsumeBool() ? std::string(in.PickValueInArray(kMedia)) : value(in);
        // Any name but one that holds "MediaType" (which would be taken as
        // that line); colons and "Size" included.
        d.name = in.ConsumeBool() ? "Disk Size 2TB: " + value(in) : extraLine(in, {"MediaType"});
        if (ref::has(d.name, "MediaType")) d.name = "Size";
        d.size = in.ConsumeIntegral<std::uint64_t>();
    }

    ListAnswer answer(in, {"MediaType", "FriendlyName", "Size"});
    for (const Disk& d : disks)
        answer.object({{"MediaType", d.media}, {"FriendlyName", d.name}, {"Size", std::to_string(d.size)}});
    const std::string diskUN = answer.finish();

    const hw::DiskReport report = hw::scanDisks(diskUN);
    ref::check(report.last == static_cast<long>(disks.size()) - 1, "one record per disk");
    std::string expected;
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const long at = static_cast<long>(i);
        ref::check(report.MediaType.at(at) == disks[i].media, "media type reads back");
        ref::check(report.Sizen.at(at) == expectedGiB(disks[i].size), "size reads back");
        expected += std::to_string(expectedGiB(disks[i].size)) + "GB " + disks[i].media + ",";
    }
    if (!expected.empty()) expected.pop_back();
    ref::check(hw::reportLine("Disk:", hw::diskEntries(report)) == "Disk:" + expected + "\n", "the line shows the disks");
    return 0;
}

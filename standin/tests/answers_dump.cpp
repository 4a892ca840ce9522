// Prints the stand-in's answers to all six queries for every fixture tree,
// and its Memory answer for the hand-built SMBIOS tables (every record the
// tests build, and every cut of the whole table), one block each, so that
// two builds' answers can be compared byte for byte: a build for another
// architecture (byte order, the width of long, char's signedness) must
// give the same bytes as this machine's.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "smbios_table.h"
#include "standin/query.h"
#include "support.h"

namespace {

using standin::Query;

constexpr Query kQueries[] = {Query::CpuName, Query::CpuCount, Query::CpuCores,
                              Query::CpuLogicalProcessors, Query::Memory, Query::Disks};

void show(const std::string& title, const standin::Answer& answer) {
    std::printf("== %s\n%s%s\n", title.c_str(), answer.error.empty() ? "" : "error: ",
                answer.error.empty() ? answer.text.c_str() : answer.error.c_str());
}

}  // namespace

int main() {
    std::vector<std::filesystem::path> trees;
    for (const auto& entry : std::filesystem::directory_iterator(STANDIN_FIXTURES)) trees.push_back(entry.path());
    std::sort(trees.begin(), trees.end());
    for (const auto& tree : trees)
        for (const Query query : kQueries)
            show(tree.filename().string() + " " + std::to_string(static_cast<int>(query)),
                 standin::answer(query, tree.string() + "/"));

    namespace t = standin::testing;
    std::vector<std::string> tables;
    for (std::size_t size = 0; size <= t::kTable.size(); ++size) tables.push_back(t::kTable.substr(0, size));
    const t::Device devices[] = {
        {t::kLength21, 0x8000 | 512, 0x18, 0, 0, 0, 0},   {t::kLength23, 0x1000, 0x18, 1600, 0, 0, 0},
        {t::kLength27, 0x7FFF, 0x1A, 2666, 32768, 2400, 0}, {t::kLength28, 0x2000, 0x1A, 3200, 0, 3200, 0},
        {t::kLength33, 0x4000, 0x22, 0xFFFF, 0, 0xFFFF, 6400}, {t::kLength33, 0x7FFF, 0x1E, 4800, 0x7FFFFFFF, 4800, 0},
    };
    for (const t::Device& device : devices) tables.push_back(t::kArray + t::memoryDevice(device) + t::kEnd);
    const t::ScratchRoot root;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        root.write("sys/firmware/dmi/tables/DMI", tables[i]);
        show("smbios " + std::to_string(i), standin::answer(Query::Memory, root.path().string() + "/"));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

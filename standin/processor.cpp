#include "standin/processor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "standin/files.h"

namespace standin {

namespace {

// One processor entry: its fields in the order they come.
using Entry = std::vector<std::pair<std::string_view, std::string_view>>;

std::string_view field(const Entry& entry, std::string_view key) {
    for (const auto& [k, v] : entry)
        if (k == key) return v;
    return {};
}

bool has(const Entry& entry, std::string_view key) {
    return std::any_of(entry.begin(), entry.end(), [key](const auto& kv) { return kv.first == key; });
}

// The entries of the text: runs of "key : value" lines between blank lines.
// Runs without a "processor" line (the board's own fields on some ARM
// kernels) are no processors.
std::vector<Entry> processorEntries(std::string_view text) {
    std::vector<Entry> entries;
    Entry current;
    auto close = [&] {
        if (has(current, "processor")) entries.push_back(std::move(current));
        current.clear();
    };
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        const std::size_t colon = line.find(':');
        if (trimAscii(line).empty()) {
            close();
        } else if (colon != std::string_view::npos) {
            current.emplace_back(trimAscii(line.substr(0, colon)), trimAscii(line.substr(colon + 1)));
        }
    }
    close();
    return entries;
}

struct Named {
    std::uint16_t code;
    std::string_view name;
};

// The cores ARM Ltd. designs, by their part number.
constexpr std::array<Named, 30> kArmParts = {{
    {0xc07, "Cortex-A7"},     {0xc09, "Cortex-A9"},     {0xc0f, "Cortex-A15"},
    {0xd01, "Cortex-A32"},    {0xd03, "Cortex-A53"},    {0xd04, "Cortex-A35"},
    {0xd05, "Cortex-A55"},    {0xd06, "Cortex-A65"},    {0xd07, "Cortex-A57"},
    {0xd08, "Cortex-A72"},    {0xd09, "Cortex-A73"},    {0xd0a, "Cortex-A75"},
    {0xd0b, "Cortex-A76"},    {0xd0c, "Neoverse-N1"},   {0xd0d, "Cortex-A77"},
    {0xd0e, "Cortex-A76AE"},  {0xd40, "Neoverse-V1"},   {0xd41, "Cortex-A78"},
    {0xd44, "Cortex-X1"},     {0xd46, "Cortex-A510"},   {0xd47, "Cortex-A710"},
    {0xd48, "Cortex-X2"},     {0xd49, "Neoverse-N2"},   {0xd4a, "Neoverse-E1"},
    {0xd4d, "Cortex-A715"},   {0xd4e, "Cortex-X3"},     {0xd4f, "Neoverse-V2"},
    {0xd80, "Cortex-A520"},   {0xd81, "Cortex-A720"},   {0xd82, "Cortex-X4"},
}};

// The makers of ARM cores, by their implementer code.
constexpr std::array<Named, 13> kImplementers = {{
    {0x41, "ARM"},       {0x42, "Broadcom"}, {0x43, "Cavium"},   {0x46, "Fujitsu"},
    {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},   {0x50, "APM"},      {0x51, "Qualcomm"},
    {0x53, "Samsung"},   {0x56, "Marvell"},  {0x61, "Apple"},    {0x69, "Intel"},
    {0xc0, "Ampere"},
}};

// "0x41" as 0x41; -1 where the text is no hexadecimal number.
long hexCode(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    return parseNumber<long>(text, 16).value_or(-1);
}

// A count; 0 where the text is none.
int parseCount(std::string_view text) { return std::max(0, parseNumber<int>(text).value_or(0)); }

// The processor's name, from the first field this architecture fills in:
// x86 "model name", MIPS "cpu model", POWER "cpu", RISC-V "uarch", older
// ARM kernels "Processor", then ARM's implementer and part codes.
std::string entryName(const Entry& entry) {
    for (std::string_view key : {"model name", "cpu model", "cpu", "uarch", "Processor"}) {
        const std::string_view value = field(entry, key);
        if (!value.empty()) return std::string(value);
    }
    const std::string_view implementer = field(entry, "CPU implementer");
    if (!implementer.empty()) return armCoreName(implementer, field(entry, "CPU part"));
    return std::string(field(entry, "vendor_id"));
}

struct Group {
    std::string_view id;
    std::vector<const Entry*> entries;
};

Package packageOf(const Group& group) {
    Package package;
    package.logical = static_cast<int>(group.entries.size());
    // Cores of different kinds (big.LITTLE) each add their name once.
    std::vector<std::string> names;
    for (const Entry* entry : group.entries) {
        std::string name = entryName(*entry);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    for (const std::string& name : names) {
        if (!package.name.empty()) package.name += " / ";
        package.name += name;
    }
    std::vector<std::string_view> coreIds;
    for (const Entry* entry : group.entries) {
        if (!has(*entry, "core id")) continue;
        const std::string_view id = field(*entry, "core id");
        if (std::find(coreIds.begin(), coreIds.end(), id) == coreIds.end()) coreIds.push_back(id);
    }
    if (!coreIds.empty()) {
        package.cores = static_cast<int>(coreIds.size());
    } else if (const int cores = parseCount(field(*group.entries.front(), "cpu cores")); cores > 0) {
        package.cores = cores;
    } else {
        package.cores = package.logical;
    }
    return package;
}

}  // namespace

std::string armCoreName(std::string_view implementer, std::string_view part) {
    const long impl = hexCode(implementer);
    const long code = hexCode(part);
    if (impl == 0x41) {
        for (const Named& known : kArmParts)
            if (known.code == code) return std::string(known.name);
    }
    std::string name;
    for (const Named& known : kImplementers)
        if (known.code == impl) name = known.name;
    if (name.empty()) name = "ARM implementer " + std::string(implementer);
    if (!part.empty()) name += " part " + std::string(part);
    return name;
}

std::vector<Package> packagesFromCpuinfo(std::string_view cpuinfo) {
    const std::vector<Entry> entries = processorEntries(cpuinfo);
    std::vector<Group> groups;
    for (const Entry& entry : entries) {
        const std::string_view id = field(entry, "physical id");
        auto group = std::find_if(groups.begin(), groups.end(), [id](const Group& g) { return g.id == id; });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{id, {}});
        group->entries.push_back(&entry);
    }
    std::vector<Package> packages;
    for (const Group& group : groups) packages.push_back(packageOf(group));
    return packages;
}

Processors readProcessors(const std::filesystem::path& root) {
    const FileText file = readFile(root / "proc/cpuinfo", 16 << 20);
    if (!file.error.empty()) return {{}, file.error};
    return {packagesFromCpuinfo(file.bytes), {}};
}

}  // namespace standin

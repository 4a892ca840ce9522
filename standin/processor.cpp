#include "standin/processor.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "standin/files.h"

namespace standin {

namespace {

// The cpuinfo fields the answers use, by their place in kFieldNames.
enum Field : std::size_t {
    kProcessor,
    kCpuNumber,
    kModelName,
    kCpuModel,
    kCpu,
    kUarch,
    kIsa,
    kOldArmName,
    kImplementer,
    kPart,
    kVendor,
    kMachine,
    kPhysicalId,
    kCoreId,
    kCpuCores,
};

constexpr std::array<std::string_view, CpuinfoScanner::kFields> kFieldNames = {
    "processor", "cpu number", "model name", "cpu model", "cpu",         "uarch",   "isa",       "Processor",
    "CPU implementer", "CPU part", "vendor_id", "machine", "physical id", "core id", "cpu cores",
};

// Where a block names its processor, in the order each architecture's
// field is looked for.
constexpr Field kNameFields[] = {kModelName, kCpuModel, kCpu, kUarch, kIsa, kOldArmName};

constexpr unsigned bit(Field field) { return 1u << field; }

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

// s390x names no model: its vendor and the machine type stand for it
// ("IBM/S390 8561").
std::string vendorAndMachine(const std::string& vendor, const std::string& machine) {
    if (vendor.empty() || machine.empty()) return vendor.empty() ? machine : vendor;
    return vendor + " " + machine;
}

// The machine type in the value of an s390x header line,
// "version = FF,  identification = 0133E8,  machine = 8561".
std::string_view machineOfHeaderLine(std::string_view value) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view item = trimAscii(value.substr(0, comma));
        value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
        const std::size_t equals = item.find('=');
        if (equals != std::string_view::npos && trimAscii(item.substr(0, equals)) == "machine")
            return trimAscii(item.substr(equals + 1));
    }
    return {};
}

// Online processors not yet in a package, and processors that are offline
// (or named by no list), in a Topology's places.
constexpr int kUnplaced = -1;
constexpr int kOffline = -2;

struct Topology {
    std::vector<Package> packages;
    std::vector<unsigned> first;  // each package's first processor
    std::vector<int> place;       // by processor number: its package, kUnplaced or kOffline
};

// One of a processor's topology lists: the current file name, else the
// one older kernels use.
std::optional<std::vector<CpuRange>> siblingsOf(const Folder& cpuDir, unsigned cpu, std::string_view name,
                                                std::string_view olderName) {
    // "cpu<n>/topology/<name>", made without a heap allocation: this runs
    // once per core.
    char path[64] = "cpu";
    char* at = std::to_chars(path + 3, path + 16, cpu).ptr;
    constexpr std::string_view kTopology = "/topology/";
    at = std::copy(kTopology.begin(), kTopology.end(), at);
    const auto read = [&](std::string_view file) {
        std::copy(file.begin(), file.end(), at);
        return cpuDir.readTrimmed(std::string_view(path, static_cast<std::size_t>(at - path) + file.size()));
    };
    std::string text = read(name);
    if (text.empty()) text = read(olderName);
    if (text.empty()) return std::nullopt;
    return parseCpuList(text);
}

// The packages by the kernel's topology files: a package is the first
// processor not yet placed and its package siblings, a core a processor not
// yet in a core and its thread siblings. That reads one list per package
// and one per core (none where the kernel says SMT is inactive), not a
// file per processor: on a machine of thousands, a file read costs more
// than all the rest. Counts
// only online processors, as /proc/cpuinfo does. None where a list that is
// needed is missing or malformed.
std::optional<Topology> readTopology(const std::string& cpuPath, bool cores) {
    const Folder cpuDir(cpuPath);
    if (!cpuDir.isOpen()) return std::nullopt;
    const auto online = parseCpuList(cpuDir.readTrimmed("online"));
    if (!online || online->empty()) return std::nullopt;
    unsigned top = 0;
    for (const CpuRange& r : *online) top = std::max(top, r.last);
    Topology t;
    t.place.assign(top + 1, kOffline);
    for (const CpuRange& r : *online) std::fill(t.place.begin() + r.first, t.place.begin() + r.last + 1, kUnplaced);

    for (unsigned cpu = 0; cpu <= top; ++cpu) {
        if (t.place[cpu] != kUnplaced) continue;
        const auto members = siblingsOf(cpuDir, cpu, "package_cpus_list", "core_siblings_list");
        if (!members) return std::nullopt;
        const int index = static_cast<int>(t.packages.size());
        Package package;
        t.place[cpu] = index;
        package.logical = 1;
        for (const CpuRange& r : *members)
            for (unsigned m = r.first; m <= std::min(r.last, top); ++m)
                if (t.place[m] == kUnplaced) {
                    t.place[m] = index;
                    ++package.logical;
                }
        t.packages.push_back(package);
        t.first.push_back(cpu);
    }
    if (!cores) return t;

    // With SMT inactive no core has a second thread online.
    if (cpuDir.readTrimmed("smt/active") == "0") {
        for (Package& package : t.packages) package.cores = package.logical;
        return t;
    }
    std::vector<bool> inCore(top + 1, false);
    for (unsigned cpu = 0; cpu <= top; ++cpu) {
        const int index = t.place[cpu];
        if (index < 0 || inCore[cpu]) continue;
        const auto threads = siblingsOf(cpuDir, cpu, "core_cpus_list", "thread_siblings_list");
        if (!threads) return std::nullopt;
        ++t.packages[static_cast<std::size_t>(index)].cores;
        inCore[cpu] = true;
        for (const CpuRange& r : *threads)
            for (unsigned m = r.first; m <= std::min(r.last, top); ++m)
                if (t.place[m] == index) inCore[m] = true;
    }
    return t;
}

// The names of the topology's packages from /proc/cpuinfo: the block of
// each package's first processor, and where blocks name their core's kind
// (ARM), every block, since a big.LITTLE package mixes kinds. Stops reading
// once it has them.
std::string nameTopology(const std::string& cpuinfo, Topology& t) {
    LineReader reader(cpuinfo);
    if (!reader.error().empty()) return reader.error();
    CpuinfoScanner scanner;
    std::vector<NameList> names(t.packages.size());
    std::vector<bool> named(t.packages.size(), false);
    std::size_t unnamed = t.packages.size();
    bool everyBlock = false;
    const auto take = [&](const CpuEntry& entry) {
        if (entry.number < 0 || static_cast<std::size_t>(entry.number) >= t.place.size()) return;
        const int index = t.place[static_cast<std::size_t>(entry.number)];
        if (index < 0) return;
        const auto i = static_cast<std::size_t>(index);
        everyBlock = everyBlock || entry.namesCore;
        if (t.first[i] == static_cast<unsigned long>(entry.number) && !named[i]) {
            named[i] = true;
            --unnamed;
            names[i].add(entry.name);
        } else if (entry.namesCore) {
            names[i].add(entry.name);
        }
    };
    bool atEnd = false;
    while (unnamed > 0 || everyBlock) {
        const auto line = reader.next();
        if (!line) {
            atEnd = true;
            break;
        }
        if (auto entry = scanner.line(*line)) take(*entry);
    }
    if (!reader.error().empty()) return reader.error();
    if (atEnd)
        if (auto entry = scanner.end()) take(*entry);
    for (std::size_t i = 0; i < t.packages.size(); ++i) t.packages[i].name = names[i].joined();
    return {};
}

}  // namespace

std::optional<CpuEntry> CpuinfoScanner::line(std::string_view text) {
    // A line with a colon is never blank; most lines have one.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (trimAscii(text).empty()) return close();
        return std::nullopt;
    }
    const std::string_view key = trimAscii(text.substr(0, colon));
    const std::string_view rest = text.substr(colon + 1);
    if (key.size() > 10 && key[9] == ' ' && key.starts_with("processor ")) {
        const auto number = parseNumber<long>(trimAscii(key.substr(10)));
        if (!number || *number < 0) return std::nullopt;
        const std::string machine(machineOfHeaderLine(rest));
        if (!machine.empty()) headerMachine_ = machine;
        CpuEntry entry;
        entry.number = *number;
        entry.name = vendorAndMachine(blockVendor(), machine.empty() ? headerMachine_ : machine);
        entry.fromHeader = true;
        return entry;
    }
    for (std::size_t i = 0; i < kFields; ++i) {
        const std::string_view name = kFieldNames[i];
        if (key.size() != name.size() || key[0] != name[0] || std::memcmp(key.data(), name.data(), name.size()) != 0)
            continue;
        // The first of a repeated field counts.
        if (!(present_ & (1u << i))) {
            values_[i].assign(trimAscii(rest));
            present_ |= 1u << i;
        }
        break;
    }
    return std::nullopt;
}

std::optional<CpuEntry> CpuinfoScanner::end() { return close(); }

std::string CpuinfoScanner::blockVendor() const {
    return values_[kVendor].empty() ? headerVendor_ : values_[kVendor];
}

std::optional<CpuEntry> CpuinfoScanner::close() {
    std::optional<CpuEntry> entry;
    if (present_ & (bit(kProcessor) | bit(kCpuNumber))) {
        entry.emplace();
        const std::string& number = values_[(present_ & bit(kProcessor)) != 0 ? kProcessor : kCpuNumber];
        entry->number = std::max(-1L, parseNumber<long>(number).value_or(-1));
        for (const Field field : kNameFields)
            if (!values_[field].empty()) {
                entry->name = values_[field];
                break;
            }
        if (entry->name.empty() && !values_[kImplementer].empty()) {
            entry->name = armCoreName(values_[kImplementer], values_[kPart]);
            entry->namesCore = true;
        }
        if (entry->name.empty())
            entry->name = vendorAndMachine(blockVendor(), values_[kMachine].empty() ? headerMachine_ : values_[kMachine]);
        entry->physicalId = values_[kPhysicalId];
        entry->hasCoreId = (present_ & bit(kCoreId)) != 0;
        entry->coreId = values_[kCoreId];
        entry->cpuCores = parseCount(values_[kCpuCores]);
    } else if (!values_[kVendor].empty()) {
        headerVendor_ = values_[kVendor];  // s390x's header block
    }
    for (std::size_t i = 0; i < kFields; ++i)
        if (present_ & (1u << i)) values_[i].clear();
    present_ = 0;
    return entry;
}

void NameList::add(const std::string& name) {
    if (name.empty() || !seen_.insert(name).second) return;
    if (!joined_.empty()) joined_ += " / ";
    joined_ += name;
}

void CpuinfoTally::add(const CpuEntry& entry) {
    if (entry.fromHeader) {
        if (!groups_.empty() && !fromHeader_) return;
        fromHeader_ = true;
    } else if (fromHeader_) {
        groups_.clear();
        index_.clear();
        fromHeader_ = false;
    }
    const auto [at, added] = index_.try_emplace(entry.physicalId, groups_.size());
    if (added) {
        groups_.emplace_back();
        groups_.back().firstCpuCores = entry.cpuCores;
    }
    Group& group = groups_[at->second];
    ++group.logical;
    group.names.add(entry.name);
    if (entry.hasCoreId) {
        group.anyCoreId = true;
        group.coreIds.insert(entry.coreId);
    }
}

std::vector<Package> CpuinfoTally::packages() const {
    std::vector<Package> packages;
    for (const Group& group : groups_) {
        Package package;
        package.name = group.names.joined();
        package.logical = group.logical;
        if (group.anyCoreId) package.cores = static_cast<int>(group.coreIds.size());
        else if (group.firstCpuCores > 0) package.cores = group.firstCpuCores;
        else package.cores = group.logical;
        packages.push_back(std::move(package));
    }
    return packages;
}

std::vector<Package> packagesFromCpuinfo(std::string_view cpuinfo) {
    CpuinfoScanner scanner;
    CpuinfoTally tally;
    while (!cpuinfo.empty()) {
        const std::size_t lf = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, lf);
        cpuinfo = lf == std::string_view::npos ? std::string_view{} : cpuinfo.substr(lf + 1);
        if (auto entry = scanner.line(line)) tally.add(*entry);
    }
    if (auto entry = scanner.end()) tally.add(*entry);
    return tally.packages();
}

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

std::optional<std::vector<CpuRange>> parseCpuList(std::string_view text) {
    std::vector<CpuRange> ranges;
    text = trimAscii(text);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const std::size_t dash = item.find('-');
        const auto first = parseNumber<unsigned>(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : parseNumber<unsigned>(item.substr(dash + 1));
        if (!first || !last || *first > *last || *last > kMaxCpu) return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma != std::string_view::npos && text.empty()) return std::nullopt;  // "0-3,"
    }
    return ranges;
}

Processors readProcessors(const std::string& root, unsigned figures) {
    const std::string cpuinfo = joinPath(root, "proc/cpuinfo");
    if (auto topology = readTopology(joinPath(root, "sys/devices/system/cpu"), (figures & kCores) != 0)) {
        if (figures & kNames) {
            std::string error = nameTopology(cpuinfo, *topology);
            if (!error.empty()) return {{}, std::move(error)};
        }
        return {std::move(topology->packages), {}};
    }
    LineReader reader(cpuinfo);
    CpuinfoScanner scanner;
    CpuinfoTally tally;
    while (const auto line = reader.next())
        if (auto entry = scanner.line(*line)) tally.add(*entry);
    if (!reader.error().empty()) return {{}, reader.error()};
    if (auto entry = scanner.end()) tally.add(*entry);
    return {tally.packages(), {}};
}

}  // namespace standin

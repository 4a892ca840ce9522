#include "standin/cpuinfo.h"

#include <algorithm>
#include <cstring>

#include "standin/arm_cores.h"
#include "standin/values.h"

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

}  // namespace

std::optional<CpuEntry> CpuinfoScanner::line(std::string_view text) {
    // Every line of /proc/cpuinfo comes here, hundreds of thousands of them
    // on a machine of thousands of processors: the cheap tests (a colon, a
    // size, a letter) rule out most lines before whole texts are compared.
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

}  // namespace standin

// /proc/cpuinfo in each architecture's layout: x86, ARM (older kernels
// and current ones), POWER, MIPS, RISC-V and s390x (its header lines and
// its per-processor blocks). Its blocks one by one, and the packages it
// alone tells where the kernel has no topology files.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "standin/package.h"

namespace standin {

// What one processor's block of /proc/cpuinfo says.
struct CpuEntry {
    long number = -1;  // "processor" ("cpu number" on s390x); -1 where that is no number
    // From the field this architecture fills in: x86 "model name", MIPS
    // "cpu model", POWER "cpu", RISC-V "uarch" or else "isa", older ARM
    // kernels "Processor", ARM's implementer and part codes, and last
    // "vendor_id" with the machine type (s390x). Empty where none is there.
    std::string name;
    bool namesCore = false;  // the name is the core's kind (ARM), which can differ within a package
    std::string physicalId;  // "physical id"; empty where there is none
    bool hasCoreId = false;
    std::string coreId;  // "core id"
    int cpuCores = 0;    // "cpu cores"; 0 where there is none
    bool fromHeader = false;  // one of s390x's "processor <n>:" header lines
};

// Reads a /proc/cpuinfo text a line at a time, so that a reader can stop
// once it has the blocks it needs. Pure: lines in, entries out.
class CpuinfoScanner {
public:
    // The next line, without its line end. Gives the entry that the line
    // completes: a blank line closes a block, and s390x's header lines
    // ("processor 0: version = FF, ... machine = 8561") are entries of
    // their own. Blocks without a "processor" line (the board's own fields
    // on some ARM and POWER kernels, s390x's header) are no processors.
    std::optional<CpuEntry> line(std::string_view text);
    // The block that the text's end closes.
    std::optional<CpuEntry> end();

    static constexpr std::size_t kFields = 15;

private:
    std::optional<CpuEntry> close();
    std::string blockVendor() const;

    std::array<std::string, kFields> values_;
    unsigned present_ = 0;
    std::string headerVendor_;
    std::string headerMachine_;
};

// Distinct names in the order they come, joined with " / " (the kinds of
// core of a big.LITTLE package each named once).
class NameList {
public:
    void add(const std::string& name);
    const std::string& joined() const { return joined_; }

private:
    std::set<std::string> seen_;
    std::string joined_;
};

// Groups cpuinfo entries by their "physical id" (all in one package where
// there is none), in the order the packages first appear. The cores are
// the distinct "core id"s, else the first entry's "cpu cores", else one per
// entry. s390x's header lines count only where the text has no processor
// blocks (older kernels).
class CpuinfoTally {
public:
    void add(const CpuEntry& entry);
    std::vector<Package> packages() const;

private:
    struct Group {
        NameList names;
        int logical = 0;
        bool anyCoreId = false;
        std::set<std::string> coreIds;
        int firstCpuCores = 0;
    };
    std::vector<Group> groups_;
    std::map<std::string, std::size_t> index_;  // physical id to group
    bool fromHeader_ = false;
};

}  // namespace standin

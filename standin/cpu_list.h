// The kernel's lists of processors, as its topology files and `online`
// hold them: "0-3,8,10-11".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace standin {

struct CpuRange {
    unsigned first;
    unsigned last;

    bool operator==(const CpuRange&) const = default;
};

// The list ("" for none) as its ranges; none where the text is no such
// list, or names a processor past any kernel's limit (over a million),
// which bounds what a list can make its reader hold.
std::optional<std::vector<CpuRange>> parseCpuList(std::string_view text);

}  // namespace standin

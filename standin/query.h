// The six PowerShell commands this program answers, and their answers from
// the machine under a root folder ("/" for this machine).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

enum class Query { CpuName, CpuCount, CpuCores, CpuLogicalProcessors, Memory, Disks };

// The query a command text is, matched exactly (blanks included); none for
// any other text.
std::optional<Query> queryOf(std::string_view command);

struct Answer {
    std::string text;
    std::string error;  // empty on success; the text is then the answer
};

// Reads only what the query needs: the package count and the threads need
// no names and no cores, and only the names need /proc/cpuinfo where the
// topology files are there. Memory modules that cannot be read are no
// error: the answer then lists none, as WMI does where the firmware
// describes none.
Answer answer(Query query, const std::string& root);

}  // namespace standin

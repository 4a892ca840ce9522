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
// topology files are there. Where the memory tables are not there, or
// only root may read them, the answer lists no module, as WMI does where
// the firmware describes none; a file that is there but cannot be read
// otherwise fails the query (readModules, readDisks).
Answer answer(Query query, const std::string& root);

}  // namespace standin

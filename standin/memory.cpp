#include "standin/memory.h"

#include <cerrno>

#include "standin/files.h"
#include "standin/memory_internal.h"
#include "standin/smbios.h"
#include "standin/udev_dmi.h"

namespace standin {

Modules readModules(const std::string& root) {
    // A table cut at the bound ends in a structure that does not fit, where
    // the walk stops.
    const FileText table = readFile(joinPath(root, "sys/firmware/dmi/tables/DMI"), kDmiTableBound);
    if (table.error.empty() && !table.bytes.empty()) return {modulesFromSmbios(table.bytes), {}};
    FileText database = readFile(joinPath(root, "run/udev/data/+dmi:id"), kUdevDatabaseBound);
    if (database.error.empty()) {
        // A line cut at the bound would give a wrong figure ("SIZE=1717" of
        // 17179869184): only whole lines count.
        if (!database.whole) database.bytes.resize(database.bytes.rfind('\n') + 1);
        return {modulesFromUdev(database.bytes), {}};
    }
    if (database.code != ENOENT) return {{}, database.error};
    // Only root may read the table: for anyone else, or under a security
    // module that keeps it from root too, no copy means no module to list,
    // as where the firmware describes none.
    const bool kept = table.code == ENOENT || table.code == EACCES || table.code == EPERM;
    if (table.error.empty() || kept) return {};
    return {{}, table.error};
}

}  // namespace standin

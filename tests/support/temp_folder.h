// A folder of the test's own, so that suites running at once never share
// their files.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

// A new, empty folder under the system's temporary folder, made by this
// call alone (as mkdtemp makes one): a name already taken is never reused.
inline std::filesystem::path freshFolder() {
    std::random_device random;
    for (;;) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("hwglance-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

}  // namespace testing_support

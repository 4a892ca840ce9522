// A Win32_PhysicalMemory answer in PowerShell's list layout with any number
// of modules: 8 GiB DDR4 at 2667, 340 bytes a record.
#pragma once

#include <string>

namespace bench {

inline std::string memoryAnswer(long modules) {
    std::string answer = "\r\n";
    for (long i = 0; i < modules; ++i) {
        answer +=
            "__GENUS          : 2\r\n__CLASS          : Win32_PhysicalMemory\r\n__SUPERCLASS     : \r\n"
            "__DYNASTY        : \r\n__RELPATH        : \r\n__PROPERTY_COUNT : 3\r\n__DERIVATION     : {}\r\n"
            "__SERVER         : \r\n__NAMESPACE      : \r\n__PATH           : \r\n"
            "Capacity         : 8589934592\r\nMemoryType       : 26\r\nSpeed            : 2667\r\n"
            "PSComputerName   : \r\n\r\n";
    }
    return answer + "\r\n";
}

}  // namespace bench

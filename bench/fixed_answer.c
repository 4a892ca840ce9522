/* A `powershell` that costs no more than starting a static C program: it
 * answers the tool's six queries with fixed texts in PowerShell's layouts
 * (one processor, one memory module, one disk) and reads nothing. Four of
 * its starts in a row are the least the processor worker's four queries can
 * take; the tool run with it on PATH is the least a full report can take.
 * Any other command fails with status 1. */

#include <string.h>
#include <unistd.h>

struct answer {
    const char* query;
    const char* text;
};

static const struct answer kAnswers[] = {
    {"Get-WmiObject -Class Win32_Processor | Select  Name",
     "\r\nName\r\n----\r\nIntel(R) Core(TM) i7-8700 CPU @ 3.20GHz\r\n\r\n\r\n"},
    {"Get-WmiObject -Class Win32_Processor | select Name |measure  | select count",
     "\r\nCount\r\n-----\r\n    1\r\n\r\n\r\n"},
    {"Get-WmiObject -Class Win32_Processor | select NumberOfCores",
     "\r\nNumberOfCores\r\n-------------\r\n            6\r\n\r\n\r\n"},
    {"Get-WmiObject -Class Win32_Processor | select NumberOfLogicalProcessors",
     "\r\nNumberOfLogicalProcessors\r\n-------------------------\r\n                       12\r\n\r\n\r\n"},
    {"Get-WmiObject -Class Win32_PhysicalMemory -Property Capacity,Speed,MemoryType",
     "\r\n\r\n__GENUS          : 2\r\n__CLASS          : Win32_PhysicalMemory\r\n"
     "__PROPERTY_COUNT : 3\r\nCapacity         : 8589934592\r\nMemoryType       : 26\r\n"
     "Speed            : 2667\r\nPSComputerName   : \r\n\r\n\r\n\r\n"},
    {"Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list",
     "\r\n\r\nMediaType    : SSD\r\nFriendlyName : Samsung SSD 970 EVO Plus 1TB\r\n"
     "Size         : 1000204886016\r\n\r\n\r\n\r\n"},
};

int main(int argc, char** argv) {
    if (argc != 3 || strcmp(argv[1], "-command") != 0) return 1;
    for (size_t i = 0; i < sizeof kAnswers / sizeof kAnswers[0]; ++i) {
        if (strcmp(argv[2], kAnswers[i].query) == 0) {
            const size_t size = strlen(kAnswers[i].text);
            return write(STDOUT_FILENO, kAnswers[i].text, size) == (ssize_t)size ? 0 : 1;
        }
    }
    return 1;
}

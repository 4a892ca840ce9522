/*
 * Turns lists of packages, memory modules and disks into answer text. Each function first gathers
 * its figures as strings, in the order of its input, and then hands them to tableAnswer or
 * listAnswer, which do the layout. Nothing is kept between calls, so the functions can be called
 * in any order.
 */
#include "standin/answers.h"

#include <optional>

#include "standin/layouts.h"

namespace standin {

namespace {

// An unset value becomes an empty string and not "0", so an unknown figure stays distinct from a
// real zero.
template <typename T>
std::string number(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}

// The pointer to member picks which int field is read. Values are neither summed nor merged: two
// packages of 8 cores give "8" and "8".
std::vector<std::string> perPackage(const std::vector<Package>& packages, int Package::*figure) {
    std::vector<std::string> values;
    values.reserve(packages.size());
    for (const Package& package : packages) values.push_back(std::to_string(package.*figure));
    return values;
}

}  // namespace

std::string processorNameAnswer(const std::vector<Package>& packages) {
    std::vector<std::string> names;
    names.reserve(packages.size());
    for (const Package& package : packages) names.push_back(oneLine(package.name));
    return tableAnswer("Name", names, Align::Left);
}

// The braces make a list of one value, so even an empty package list hands over a row, "0".
std::string processorCountAnswer(const std::vector<Package>& packages) {
    return tableAnswer("Count", {std::to_string(packages.size())}, Align::Right);
}

std::string processorCoresAnswer(const std::vector<Package>& packages) {
    return tableAnswer("NumberOfCores", perPackage(packages, &Package::cores), Align::Right);
}

std::string processorLogicalAnswer(const std::vector<Package>& packages) {
    return tableAnswer("NumberOfLogicalProcessors", perPackage(packages, &Package::logical),
                       Align::Right);
}

std::string memoryAnswer(const std::vector<MemoryModule>& modules) {
    std::vector<std::vector<Property>> objects;
    objects.reserve(modules.size());
    for (const MemoryModule& module : modules) {
        // __PROPERTY_COUNT is a fixed text that matches Capacity, MemoryType and Speed; it has to
        // change along with them.
        objects.push_back({
            {"__GENUS", "2"},
            {"__CLASS", "Win32_PhysicalMemory"},
            {"__SUPERCLASS", ""},
            {"__DYNASTY", ""},
            {"__RELPATH", ""},
            {"__PROPERTY_COUNT", "3"},
            {"__DERIVATION", "{}"},
            {"__SERVER", ""},
            {"__NAMESPACE", ""},
            {"__PATH", ""},
            {"Capacity", number(module.capacity)},
            {"MemoryType", std::to_string(module.memoryType)},
            {"Speed", number(module.speed)},
            {"PSComputerName", ""},
        });
    }
    return listAnswer(objects);
}

std::string diskAnswer(const std::vector<Disk>& disks) {
    std::vector<std::vector<Property>> objects;
    objects.reserve(disks.size());
    for (const Disk& disk : disks) {
        objects.push_back({
            {"MediaType", disk.mediaType},
            {"FriendlyName", oneLine(disk.friendlyName)},
            {"Size", std::to_string(disk.size)},
        });
    }
    return listAnswer(objects);
}

}  // namespace standin

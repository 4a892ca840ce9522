#include "standin/answers.h"

#include <algorithm>

#include "standin/files.h"

namespace standin {

namespace {

constexpr std::string_view kEnd = "\r\n";

std::string padLeft(std::string_view text, std::size_t width) {
    std::string padded(width > text.size() ? width - text.size() : 0, ' ');
    padded += text;
    return padded;
}

template <typename T>
std::string number(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}

std::vector<std::string> perPackage(const std::vector<Package>& packages, int Package::*figure) {
    std::vector<std::string> values;
    for (const Package& package : packages) values.push_back(std::to_string(package.*figure));
    return values;
}

}  // namespace

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = ' ';
    }
    return std::string(trimAscii(line));
}

std::string tableAnswer(std::string_view heading, const std::vector<std::string>& values, Align align) {
    if (values.empty()) return {};
    std::size_t width = heading.size();
    if (align == Align::Right)
        for (const std::string& value : values) width = std::max(width, value.size());
    const std::string dashes(heading.size(), '-');

    std::string answer(kEnd);
    answer += align == Align::Right ? padLeft(heading, width) : std::string(heading);
    answer += kEnd;
    answer += align == Align::Right ? padLeft(dashes, width) : dashes;
    answer += kEnd;
    for (const std::string& value : values) {
        answer += align == Align::Right ? padLeft(value, width) : value;
        answer += kEnd;
    }
    answer += kEnd;
    answer += kEnd;
    return answer;
}

std::string listAnswer(const std::vector<std::vector<Property>>& objects) {
    if (objects.empty()) return {};
    std::string answer(kEnd);
    for (const std::vector<Property>& object : objects) {
        std::size_t width = 0;
        for (const Property& property : object) width = std::max(width, property.name.size());
        for (const Property& property : object) {
            answer += property.name;
            answer.append(width - property.name.size(), ' ');
            answer += " : ";
            answer += property.value;
            answer += kEnd;
        }
        answer += kEnd;
    }
    answer += kEnd;
    return answer;
}

std::string processorNameAnswer(const std::vector<Package>& packages) {
    std::vector<std::string> names;
    for (const Package& package : packages) names.push_back(oneLine(package.name));
    return tableAnswer("Name", names, Align::Left);
}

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
    for (const MemoryModule& module : modules) {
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

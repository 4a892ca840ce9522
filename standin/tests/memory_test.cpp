#include "standin/memory.h"
#include "standin/memory_internal.h"
#include "standin/memory_types.h"
#include "standin/smbios.h"
#include "standin/udev_dmi.h"

#include <cstdint>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "in_child.h"
#include "smbios_table.h"
#include "support.h"

namespace standin {

// How a failing check shows the value.
void PrintTo(const MemoryModule& m, std::ostream* os) {
    *os << "{capacity " << (m.capacity ? std::to_string(*m.capacity) : "none") << ", speed "
        << (m.speed ? std::to_string(*m.speed) : "none") << ", type " << m.memoryType << "}";
}

namespace {

using testing::Device;
using testing::kEnd;
using testing::kGiB;
using testing::kKiB;
using testing::kLength21;
using testing::kLength23;
using testing::kLength28;
using testing::kLength33;
using testing::kMiB;
using testing::kTable;
using testing::memoryDevice;

// The modules of testing::kTable.
const std::vector<MemoryModule> kTableModules = {
    {16 * kGiB, 3200, 26},
    {32 * kGiB, 2666, 26},
    {512 * kKiB, std::nullopt, 24},
};

// The bytes in a buffer of their own exact size, so that a read past the
// end is a read past the allocation.
std::vector<MemoryModule> decodeExactly(std::string_view bytes) {
    const std::vector<char> buffer(bytes.begin(), bytes.end());
    return modulesFromSmbios(std::string_view(buffer.data(), buffer.size()));
}

TEST(ModulesFromSmbios, HandBuiltTable) {
    EXPECT_EQ(decodeExactly(kTable), kTableModules);
}

struct RecordCase {
    const char* what;
    Device device;
    std::vector<MemoryModule> modules;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.what; }

class MemoryDeviceRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(MemoryDeviceRecord, Decodes) {
    EXPECT_EQ(decodeExactly(memoryDevice(GetParam().device) + kEnd), GetParam().modules)
        << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MemoryDeviceRecord,
    ::testing::Values(
        RecordCase{"size in MiB", {kLength28, 0x2000, 0x18, 1600}, {{8 * kGiB, 1600, 24}}},
        RecordCase{"bit 15: size in KiB", {kLength28, 0x8001, 0x18, 1600}, {{kKiB, 1600, 24}}},
        RecordCase{"0xFFFF: installed, size unknown",
                   {kLength28, 0xFFFF, 0x18, 1600},
                   {{std::nullopt, 1600, 24}}},
        RecordCase{"0x7FFF: the extended size, bits 0-30 in MiB",
                   {kLength28, 0x7FFF, 0x1A, 2400, 0x80000000u | 65536},
                   {{64 * kGiB, 2400, 26}}},
        RecordCase{"0x7FFF in a record without the extended size is 32767 MiB",
                   {kLength23, 0x7FFF, 0x1A, 2400},
                   {{32767 * kMiB, 2400, 26}}},
        RecordCase{"extended size of 0 is unknown",
                   {kLength28, 0x7FFF, 0x1A, 2400, 0},
                   {{std::nullopt, 2400, 26}}},
        RecordCase{"size 0: an empty slot", {kLength33, 0, 0x1A, 2400}, {}},
        // Firmware that says "Size: 0 kB" of a module it lists: a module of
        // 0 bytes, as the udev path gives it too.
        RecordCase{"bit 15 and 0 KiB: a module of size 0", {kLength33, 0x8000, 0x1A, 3200}, {{0, 3200, 26}}},
        RecordCase{"record too short for the size: skipped", {0x0D, 0x2000, 0x1A, 2400}, {}},
        // dmidecode lists nothing of a record shorter than SMBIOS 2.1's,
        // though this one holds a size of 1 GiB.
        RecordCase{"0x0E bytes: shorter than SMBIOS 2.1's, skipped", {0x0E, 0x0400, 0x1A, 2400}, {}},
        RecordCase{"0x14 bytes: shorter than SMBIOS 2.1's, skipped", {0x14, 0x0400, 0x1A, 2400}, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Speeds, MemoryDeviceRecord,
    ::testing::Values(
        RecordCase{"rated speed, not the configured one",
                   {kLength33, 0x4000, 0x1A, 3200, 0, 2933},
                   {{16 * kGiB, 3200, 26}}},
        RecordCase{"0 is unknown", {kLength33, 0x4000, 0x1A, 0}, {{16 * kGiB, std::nullopt, 26}}},
        RecordCase{"0xFFFF: the extended speed",
                   {kLength33, 0x4000, 0x22, 0xFFFF, 0, 0xFFFF, 8000},
                   {{16 * kGiB, 8000, 0}}},
        RecordCase{"0xFFFF in a record without the extended speed is unknown",
                   {kLength28, 0x4000, 0x22, 0xFFFF},
                   {{16 * kGiB, std::nullopt, 0}}},
        RecordCase{"record too short for the speed",
                   {kLength21, 0x4000, 0x1A, 3200},
                   {{16 * kGiB, std::nullopt, 26}}},
        RecordCase{"record one byte short of the speed",
                   {0x16, 0x4000, 0x1A, 3200},
                   {{16 * kGiB, std::nullopt, 26}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WmiMemoryType, MapsTheTypesWmiKnowsAndNoOthers) {
    const std::pair<std::uint8_t, int> cases[] = {
        {0x12, 20}, {0x13, 21}, {0x14, 22}, {0x18, 24}, {0x1A, 26},  // DDR to DDR4
        {0x22, 0},  {0x1E, 0},  {0x02, 0},  {0x00, 0},  {0x19, 0},   // DDR5, LPDDR4, unknown, ...
    };
    for (const auto& [smbios, wmi] : cases) EXPECT_EQ(wmiMemoryType(smbios), wmi) << int{smbios};
}

TEST(ModulesFromSmbios, EveryTruncationDecodesOnlyTheWholeRecords) {
    // The modules of a cut table are the first modules of the whole one:
    // a record cut anywhere is never decoded from bytes that are not there.
    std::size_t found = 0;
    for (std::size_t size = 0; size <= kTable.size(); ++size) {
        const std::vector<MemoryModule> modules = decodeExactly(std::string_view(kTable).substr(0, size));
        ASSERT_LE(modules.size(), kTableModules.size()) << size;
        ASSERT_GE(modules.size(), found) << size;
        for (std::size_t i = 0; i < modules.size(); ++i) ASSERT_EQ(modules[i], kTableModules[i]) << size;
        found = modules.size();
    }
    EXPECT_EQ(found, kTableModules.size());
}

TEST(ModulesFromSmbios, MalformedStructuresEndTheWalk) {
    const std::string good = memoryDevice({kLength33, 0x4000, 0x1A, 3200});
    for (const char length : {'\0', '\1', '\3', '\xff'}) {
        std::string bad = good;
        bad[1] = length;  // shorter than a header, or longer than the table
        EXPECT_EQ(decodeExactly(bad + good + kEnd), std::vector<MemoryModule>{}) << int{length};
        EXPECT_EQ(decodeExactly(good + bad + good + kEnd).size(), 1u) << int{length};
    }
    // Strings that never end: the record is whole, the walk goes no further.
    const std::string unterminated = good.substr(0, good.size() - 2);
    EXPECT_EQ(decodeExactly(unterminated).size(), 1u);
    EXPECT_EQ(decodeExactly(kEnd + good), std::vector<MemoryModule>{});
}

TEST(ModulesFromSmbios, ArbitraryBytesNeverReadOutOfBounds) {
    // Noise, with type 17 records and plausible lengths sprinkled in.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(next() % 200, '\0');
        for (char& b : bytes) {
            const std::uint32_t r = next() % 8;
            b = static_cast<char>(r == 0 ? 17 : r == 1 ? 0 : r == 2 ? 0x5C : next());
        }
        const std::vector<MemoryModule> modules = decodeExactly(bytes);
        EXPECT_LE(modules.size(), bytes.size() / 0x0E + 1);
    }
}

TEST(ModulesFromUdev, InstalledModulesInDeviceOrder) {
    // Device 1 is an empty slot; device 2 gives only its configured speed,
    // which is not the rated one; device 3 is present with a size of 0
    // (firmware that gives "0 kB"); device 10 is DDR5, a type WMI lacks.
    const std::vector<MemoryModule> modules = readModules(testing::fixture("udev")).modules;
    EXPECT_EQ(modules, (std::vector<MemoryModule>{
                           {16 * kGiB, 3200, 26},
                           {8 * kGiB, std::nullopt, 24},
                           {0, 3200, 26},
                           {32 * kGiB, 4800, 0},
                       }));
}

TEST(ModulesFromUdev, PresentModuleOfUnknownSizeAndStrayLines) {
    EXPECT_EQ(modulesFromUdev("E:MEMORY_DEVICE_0_TYPE=DDR4\n"
                              "E:MEMORY_DEVICE_0_SPEED_MTS=2400\n"
                              "E:MEMORY_DEVICE_X_SIZE=1\n"
                              "E:MEMORY_DEVICE_1=2\n"
                              "S:disk/by-id\n"),
              (std::vector<MemoryModule>{{std::nullopt, 2400, 26}}));
}

// A structure of another type (system information) whose strings take
// `bytes` bytes.
std::string structureWithStrings(std::size_t bytes) {
    std::string record(0x1B, '\0');
    record[0] = 1;
    record[1] = 0x1B;
    return record + std::string(bytes - 2, 'x') + std::string(2, '\0');
}

TEST(ReadModules, LargeFilesGiveTheirModules) {
    const std::string a = memoryDevice({kLength33, 0x4000, 0x1A, 3200});
    const std::string b = memoryDevice({kLength33, 0x2000, 0x18, 1600});
    const MemoryModule moduleA{16 * kGiB, 3200, 26}, moduleB{8 * kGiB, 1600, 24};

    // A table of over 16 MiB: read whole.
    const testing::ScratchRoot large;
    large.write("sys/firmware/dmi/tables/DMI", a + structureWithStrings(17 << 20) + b + kEnd);
    EXPECT_EQ(readModules(large.path()).modules, (std::vector<MemoryModule>{moduleA, moduleB}));

    // Past the bound: the modules before it, not none.
    const testing::ScratchRoot huge;
    huge.write("sys/firmware/dmi/tables/DMI", a + structureWithStrings(kDmiTableBound) + b + kEnd);
    EXPECT_EQ(readModules(huge.path()).modules, std::vector<MemoryModule>{moduleA});

    // A udev database of over 1 MiB (padding lines that are no module's).
    const std::string padding = "S:" + std::string(1000, 'p') + "\n";
    std::string database = "E:MEMORY_DEVICE_0_SIZE=17179869184\n";
    while (database.size() < (3 << 19)) database += padding;
    database += "E:MEMORY_DEVICE_1_SIZE=8589934592\nE:MEMORY_DEVICE_1_TYPE=DDR3\n";
    const testing::ScratchRoot udev;
    udev.write("run/udev/data/+dmi:id", database);
    EXPECT_EQ(readModules(udev.path()).modules,
              (std::vector<MemoryModule>{{16 * kGiB, std::nullopt, 0}, {8 * kGiB, std::nullopt, 24}}));

    // Past the bound: the line that the bound cuts ("SIZE=1717...") is
    // not read as a smaller module.
    const std::string first = "E:MEMORY_DEVICE_0_SIZE=8589934592\n";
    const std::string cut = "E:MEMORY_DEVICE_1_SIZE=1717";
    std::string bounded = first;
    while (bounded.size() + padding.size() + cut.size() <= kUdevDatabaseBound) bounded += padding;
    bounded += "S:" + std::string(kUdevDatabaseBound - bounded.size() - cut.size() - 3, 'p') + "\n";
    bounded += cut;
    ASSERT_EQ(bounded.size(), kUdevDatabaseBound);
    bounded += "9869184\n";
    const testing::ScratchRoot beyond;
    beyond.write("run/udev/data/+dmi:id", bounded);
    EXPECT_EQ(readModules(beyond.path()).modules, (std::vector<MemoryModule>{{8 * kGiB, std::nullopt, 0}}));
}

TEST(ReadModules, FirmwareTableFirstThenUdevThenNone) {
    const std::string udev = "E:MEMORY_DEVICE_0_SIZE=4294967296\nE:MEMORY_DEVICE_0_TYPE=DDR3\n";
    const std::vector<MemoryModule> fromUdev = {{4 * kGiB, std::nullopt, 24}};

    const testing::ScratchRoot both;
    both.write("sys/firmware/dmi/tables/DMI", kTable);
    both.write("run/udev/data/+dmi:id", udev);
    EXPECT_EQ(readModules(both.path()).modules, kTableModules);

    const testing::ScratchRoot emptyTable;
    emptyTable.write("sys/firmware/dmi/tables/DMI", "");
    emptyTable.write("run/udev/data/+dmi:id", udev);
    EXPECT_EQ(readModules(emptyTable.path()).modules, fromUdev);

    const testing::ScratchRoot neither;
    EXPECT_EQ(readModules(neither.path()).modules, std::vector<MemoryModule>{});
}

TEST(ReadModules, ATableOrCopyThatIsThereAndFailsItsReadFailsTheRead) {
    // Real failures, for root too: a folder where the file is expected
    // (EISDIR), a link to itself (ELOOP). udev's copy stands in for a
    // table that cannot be read, as for one only root may read.
    const std::string udev = "E:MEMORY_DEVICE_0_SIZE=4294967296\nE:MEMORY_DEVICE_0_TYPE=DDR3\n";
    const std::vector<MemoryModule> fromUdev = {{4 * kGiB, std::nullopt, 24}};
    const char* const table = "sys/firmware/dmi/tables/DMI";
    const char* const copy = "run/udev/data/+dmi:id";
    const struct {
        const char* what;
        void (*fault)(const testing::ScratchRoot&, const char* table, const char* copy, const std::string& udev);
        const char* error;  // a part of the read's error; none where it reads
    } cases[] = {
        {"a table that fails its read, and no copy",
         [](const auto& root, auto table, auto, const auto&) { root.folder(table); }, "DMI: Is a directory"},
        {"a table that fails its lookup, and no copy",
         [](const auto& root, auto table, auto, const auto&) { root.link(table, "DMI"); },
         "DMI: Too many levels of symbolic links"},
        {"no table, and a copy that fails its read",
         [](const auto& root, auto, auto copy, const auto&) { root.folder(copy); }, "+dmi:id: Is a directory"},
        {"a table that fails its read, and a copy that does too",
         [](const auto& root, auto table, auto copy, const auto&) {
             root.folder(table);
             root.link(copy, "+dmi:id");
         },
         "+dmi:id: Too many levels of symbolic links"},
        {"a table that fails its read, and a copy",
         [](const auto& root, auto table, auto copy, const auto& udev) {
             root.folder(table);
             root.write(copy, udev);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ScratchRoot root;
        c.fault(root, table, copy, udev);
        const Modules read = readModules(root.path());
        if (c.error != nullptr) {
            EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
            EXPECT_EQ(read.modules, std::vector<MemoryModule>{});
        } else {
            EXPECT_EQ(read.error, "");
            EXPECT_EQ(read.modules, fromUdev);
        }
    }
}

TEST(ReadModules, ATableOnlyRootMayReadIsNoFailure) {
    // Read as a user other than root (root itself as nobody), for whom the
    // table is there and refused: its modules come from udev's copy, and
    // without one there are none to list.
    const testing::ScratchRoot root;
    root.write("sys/firmware/dmi/tables/DMI", kTable);
    ASSERT_EQ(::chmod((root.path() / "sys/firmware/dmi/tables/DMI").c_str(), 0), 0);
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    const auto asUser = [&root] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("skip: cannot become nobody (") + std::strerror(errno) + ")";
        const Modules read = readModules(root.path());
        return read.error + std::to_string(read.modules.size()) + " modules";
    };
    const std::string none = testing::inChild(asUser);
    if (none.starts_with("skip: ")) GTEST_SKIP() << none;
    EXPECT_EQ(none, "0 modules");
    root.write("run/udev/data/+dmi:id", "E:MEMORY_DEVICE_0_SIZE=4294967296\n");
    EXPECT_EQ(testing::inChild(asUser), "1 modules");
}

}  // namespace
}  // namespace standin

/*
 * Names an ARM core from two code texts. Both are parsed as hexadecimal, then the part is looked
 * up if the implementer is 0x41; whatever that leaves unnamed is described by its maker and the
 * part text as given. The two tables are constant, so calls share no changing state.
 */
#include "standin/arm_cores.h"

#include <array>
#include <cstdint>

#include "standin/values.h"

namespace standin {

namespace {

// The name is a view, so it must refer to text that outlives the table, as the string literals
// below do.
struct Named {
    std::uint16_t code;
    std::string_view name;
};

// The cores ARM Ltd. designs, by their part number.
constexpr std::array<Named, 30> kArmParts = {{
    {0xc07, "Cortex-A7"},     {0xc09, "Cortex-A9"},     {0xc0f, "Cortex-A15"},
    {0xd01, "Cortex-A32"},    {0xd03, "Cortex-A53"},    {0xd04, "Cortex-A35"},
    {0xd05, "Cortex-A55"},    {0xd06, "Cortex-A65"},    {0xd07, "Cortex-A57"},
    {0xd08, "Cortex-A72"},    {0xd09, "Cortex-A73"},    {0xd0a, "Cortex-A75"},
    {0xd0b, "Cortex-A76"},    {0xd0c, "Neoverse-N1"},   {0xd0d, "Cortex-A77"},
    {0xd0e, "Cortex-A76AE"},  {0xd40, "Neoverse-V1"},   {0xd41, "Cortex-A78"},
    {0xd44, "Cortex-X1"},     {0xd46, "Cortex-A510"},   {0xd47, "Cortex-A710"},
    {0xd48, "Cortex-X2"},     {0xd49, "Neoverse-N2"},   {0xd4a, "Neoverse-E1"},
    {0xd4d, "Cortex-A715"},   {0xd4e, "Cortex-X3"},     {0xd4f, "Neoverse-V2"},
    {0xd80, "Cortex-A520"},   {0xd81, "Cortex-A720"},   {0xd82, "Cortex-X4"},
}};

// The makers of ARM cores, by their implementer code.
constexpr std::array<Named, 13> kImplementers = {{
    {0x41, "ARM"},       {0x42, "Broadcom"}, {0x43, "Cavium"},   {0x46, "Fujitsu"},
    {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},   {0x50, "APM"},      {0x51, "Qualcomm"},
    {0x53, "Samsung"},   {0x56, "Marvell"},  {0x61, "Apple"},    {0x69, "Intel"},
    {0xc0, "Ampere"},
}};

// "0x41" as 0x41; -1 where the text is no hexadecimal number.
long hexCode(std::string_view text) {
    // The prefix is optional: "0xd08" and "d08" both give 0xd08. The -1 for unreadable text can
    // match no table entry, as the codes there are unsigned.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    return parseNumber<long>(text, 16).value_or(-1);
}

}  // namespace

std::string armCoreName(std::string_view implementer, std::string_view part) {
    const long impl = hexCode(implementer);
    const long code = hexCode(part);
    // The part table holds for this implementer alone: 0xd08 under 0x51 skips it and ends as
    // "Qualcomm part 0xd08".
    if (impl == 0x41) {
        for (const Named& known : kArmParts)
            if (known.code == code) return std::string(known.name);
    }
    std::string name;
    for (const Named& known : kImplementers)
        if (known.code == impl) name = known.name;
    if (name.empty()) name = "ARM implementer " + std::string(implementer);
    // An unlisted part of 0x41 also gets here: 0xfff gives "ARM part 0xfff". An empty part leaves
    // the maker's name alone.
    if (!part.empty()) name += " part " + std::string(part);
    return name;
}

}  // namespace standin

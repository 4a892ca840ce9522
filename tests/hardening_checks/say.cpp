// A compiler's messages in the language its environment asks for, as GCC
// picks it (the C library's gettext: LANGUAGE, LC_ALL, LC_MESSAGES, LANG),
// from catalogues of its own, for the hardening checks' test:
//   say --catalogues FOLDER    writes German and French catalogues there
//   say FOLDER MESSAGE          MESSAGE in the environment's language
// Status 1 where it cannot write them.

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <libintl.h>

namespace {

constexpr const char* kDomain = "hardening-checks";

using Messages = std::vector<std::pair<std::string, std::string>>;

// A GNU .mo catalogue of `messages`, in the order of their originals, which
// the C library searches by halves.
std::string catalogue(const Messages& messages) {
    const auto count = static_cast<std::uint32_t>(messages.size());
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    std::uint32_t text = translations + 8 * count;
    std::vector<std::uint32_t> words = {0x950412de, 0, count, originals, translations, 0, text};
    std::string strings;
    for (const bool translated : {false, true}) {
        for (const auto& [original, translation] : messages) {
            const std::string& s = translated ? translation : original;
            words.push_back(static_cast<std::uint32_t>(s.size()));
            words.push_back(text + static_cast<std::uint32_t>(strings.size()));
            strings += s;
            strings += '\0';
        }
    }
    std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(std::uint32_t));
    return bytes + strings;
}

bool write(const std::filesystem::path& folder, const char* language, const Messages& messages) {
    const std::filesystem::path dir = folder / language / "LC_MESSAGES";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(dir / (std::string(kDomain) + ".mo"), std::ios::binary);
    const std::string bytes = catalogue(messages);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: say --catalogues FOLDER | say FOLDER MESSAGE\n", stderr);
        return 2;
    }
    if (std::string(argv[1]) == "--catalogues") {
        const std::string header = "Content-Type: text/plain; charset=UTF-8\n";
        const std::string protector = "'-fstack-protector' not supported for this target";
        const bool written =
            write(argv[2], "de",
                  {{"", header},
                   {protector, "»-fstack-protector« wird für dieses Ziel nicht unterstützt"},
                   {"warning: ", "Warnung: "}}) &&
            write(argv[2], "fr",
                  {{"", header},
                   {protector, "« -fstack-protector » n'est pas supporté pour cette cible"},
                   {"warning: ", "attention : "}});
        return written ? 0 : 1;
    }
    std::setlocale(LC_ALL, "");
    ::bindtextdomain(kDomain, argv[1]);
    std::fputs(::dgettext(kDomain, argv[2]), stdout);
    return 0;
}

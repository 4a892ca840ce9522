// powershell: a stand-in for Windows PowerShell on Linux, for hwglance
// alone. It answers hwglance's six queries about the processors, memory
// modules and disks, called as `powershell -command <query>`, in the
// layouts Windows PowerShell writes, from /proc, /sys and the firmware's
// SMBIOS tables. Any other command fails, as an unknown command fails in
// PowerShell.

#include <string_view>

#include <unistd.h>

#include "standin/query.h"
#include "standin/retry.h"

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = standin::retryInterrupted([fd, text] { return ::write(fd, text.data(), text.size()); });
        if (n < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int fail(std::string_view message) {
    writeAll(STDERR_FILENO, "powershell: ");
    writeAll(STDERR_FILENO, message);
    writeAll(STDERR_FILENO, "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // PowerShell takes its parameter names in any case.
    if (argc != 3 || !sameLetters(argv[1], "-command"))
        return fail("usage: powershell -command <query>");
    const std::optional<standin::Query> query = standin::queryOf(argv[2]);
    if (!query) return fail("this stand-in answers hwglance's queries only, not: " + std::string(argv[2]));
    const standin::Answer answer = standin::answer(*query, "/");
    if (!answer.error.empty()) return fail(answer.error);
    if (!writeAll(STDOUT_FILENO, answer.text)) return fail("cannot write the answer");
    return 0;
}

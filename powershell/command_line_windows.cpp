#include "powershell/command_line_windows.h"

#include "powershell/command_line_windows_internal.h"

namespace ps::win {

namespace {

// PATHEXT's entries.
std::vector<std::wstring_view> split(std::wstring_view list) {
    std::vector<std::wstring_view> parts;
    for (;;) {
        const std::size_t semicolon = list.find(L';');
        parts.push_back(list.substr(0, semicolon));
        if (semicolon == std::wstring_view::npos) return parts;
        list.remove_prefix(semicolon + 1);
    }
}

// PATH's entries as the Windows shell reads them: a semicolon between
// double quotes belongs to its entry, and the quotes themselves go.
std::vector<std::wstring> pathEntries(std::wstring_view path) {
    std::vector<std::wstring> entries(1);
    bool quoted = false;
    for (wchar_t c : path) {
        if (c == L'"')
            quoted = !quoted;
        else if (c == L';' && !quoted)
            entries.emplace_back();
        else
            entries.back() += c;
    }
    return entries;
}

wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool sameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool endsWith(std::wstring_view text, std::wstring_view tail) {
    return text.size() >= tail.size() && sameText(text.substr(text.size() - tail.size()), tail);
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether a PATH entry names a folder without help from the working
// directory or the current drive.
bool isAbsoluteFolder(std::wstring_view dir) {
    if (dir.size() >= 3 && dir[1] == L':' && isSeparator(dir[2]))
        return (upper(dir[0]) >= L'A' && upper(dir[0]) <= L'Z');
    return dir.size() >= 3 && isSeparator(dir[0]) && isSeparator(dir[1]) && !isSeparator(dir[2]);
}

}  // namespace

std::wstring quoteArgument(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there they are doubled and
        // the quote itself escaped.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, L'\\');  // the closing quote must stay a quote
    out += L'"';
    return out;
}

std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& args) {
    // The program name is split by its own rule (up to the next quote, no
    // escapes), so plain quotes are right for any path.
    std::wstring line = L"\"" + std::wstring(program) + L"\"";
    for (const std::wstring& arg : args) line += L" " + quoteArgument(arg);
    return line;
}

std::vector<std::wstring> programCandidates(std::wstring_view program, std::wstring_view path,
                                            std::optional<std::wstring_view> pathext) {
    std::vector<std::wstring> candidates;
    if (program.empty() || program.find_first_of(L"\\/:") != std::wstring_view::npos) return candidates;

    // Program files only, for safety: a script that PATHEXT names and PATH
    // holds first would run through cmd.exe or, refused by CreateProcessW,
    // hide the real PowerShell after it.
    std::vector<std::wstring_view> extensions;
    for (std::wstring_view extension : split(pathext.value_or(L".COM;.EXE")))
        if (sameText(extension, L".COM") || sameText(extension, L".EXE")) extensions.push_back(extension);
    bool hasExtension = false;
    for (std::wstring_view extension : extensions) hasExtension = hasExtension || endsWith(program, extension);

    for (const std::wstring& dir : pathEntries(path)) {
        if (!isAbsoluteFolder(dir)) continue;
        std::wstring base(dir);
        if (!isSeparator(base.back())) base += L'\\';
        base += program;
        if (hasExtension) candidates.push_back(base);
        for (std::wstring_view extension : extensions) candidates.push_back(base + std::wstring(extension));
    }
    return candidates;
}

}  // namespace ps::win

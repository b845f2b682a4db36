// The installer's PATH entry: adds a folder to, or removes it from, the Path
// value of the user's or the machine's environment in the registry.
//
// NSIS strings end at 1024 characters, and a Path is often longer; cut there,
// writing it back would lose the user's entries. This program reads and
// writes the value whole with the registry API, keeps its type (REG_SZ or
// REG_EXPAND_SZ) and every other entry byte for byte, and tells running
// programs (Explorer, so new consoles) that the environment changed.
//
//   pathentry add    user|machine FOLDER
//   pathentry remove user|machine FOLDER
//
// Exit status: 0 changed; 1 nothing to change (already there, or not there);
// 2 a usage error; 3 the registry refused.
//
// An entry added after a value ending in ';' keeps that style ("A;" becomes
// "A;FOLDER;"), and removal takes the separator after the entry, or else the
// one before it, so that removing restores the value as it was. A value left
// empty is deleted.

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

enum ExitStatus { Changed = 0, Unchanged = 1, UsageError = 2, RegistryError = 3 };

constexpr wchar_t PathValueName[] = L"Path";
constexpr wchar_t Separator = L';';

struct PathValue {
    std::wstring text;
    DWORD type = REG_EXPAND_SZ;
    bool exists = false;
};

void PrintLine(const std::wstring &line)
{
    // The console's code page would garble non-ASCII folders; UTF-8 reaches
    // the installer's log, which reads bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    std::printf("pathentry: %s\n", bytes.c_str());
}

std::wstring SystemMessage(LONG code)
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = text ? text : L"error " + std::to_wstring(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message;
}

// The value as stored; std::nullopt (after saying why) when it cannot be read.
std::optional<PathValue> ReadPath(HKEY key)
{
    PathValue value;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, PathValueName, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND)
        return value;
    // The value may grow between the two calls.
    std::wstring buffer;
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        result = RegQueryValueExW(key, PathValueName, nullptr, &value.type, reinterpret_cast<BYTE *>(buffer.data()),
                                  &size);
        if (result == ERROR_SUCCESS)
            break;
    }
    if (result != ERROR_SUCCESS) {
        PrintLine(L"cannot read Path: " + SystemMessage(result));
        return std::nullopt;
    }
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
        PrintLine(L"Path is not a string value; left as it is");
        return std::nullopt;
    }
    buffer.resize(size / sizeof(wchar_t));
    while (!buffer.empty() && buffer.back() == L'\0')
        buffer.pop_back();
    value.text = buffer;
    value.exists = true;
    return value;
}

bool WritePath(HKEY key, const PathValue &value)
{
    LONG result;
    if (value.text.empty()) {
        result = RegDeleteValueW(key, PathValueName);
    } else {
        const auto bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
        result = RegSetValueExW(key, PathValueName, 0, value.type, reinterpret_cast<const BYTE *>(value.text.c_str()),
                                bytes);
    }
    if (result != ERROR_SUCCESS)
        PrintLine(L"cannot write Path: " + SystemMessage(result));
    return result == ERROR_SUCCESS;
}

// An entry as Windows resolves it: variables expanded, quotes and a trailing
// backslash dropped, so "%LOCALAPPDATA%\Programs\Vandrel\" names the folder.
std::wstring Resolved(std::wstring entry)
{
    if (entry.find(L'%') != std::wstring::npos) {
        const DWORD size = ExpandEnvironmentStringsW(entry.c_str(), nullptr, 0);
        std::wstring expanded(size, L'\0');
        if (size > 0 && ExpandEnvironmentStringsW(entry.c_str(), expanded.data(), size) == size) {
            expanded.resize(size - 1);
            entry = expanded;
        }
    }
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
        entry = entry.substr(1, entry.size() - 2);
    while (entry.size() > 3 && (entry.back() == L'\\' || entry.back() == L'/'))
        entry.pop_back();
    return entry;
}

bool SameFolder(const std::wstring &entry, const std::wstring &folder)
{
    const std::wstring a = Resolved(entry);
    const std::wstring b = Resolved(folder);
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

// Start and end of the last entry that names the folder, or npos.
std::pair<size_t, size_t> LastEntryOf(const std::wstring &text, const std::wstring &folder)
{
    std::pair<size_t, size_t> found{std::wstring::npos, std::wstring::npos};
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(Separator, start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start && SameFolder(text.substr(start, end - start), folder))
            found = {start, end};
        start = end + 1;
    }
    return found;
}

ExitStatus Add(PathValue &value, const std::wstring &folder)
{
    if (LastEntryOf(value.text, folder).first != std::wstring::npos) {
        PrintLine(folder + L" is already on the Path");
        return Unchanged;
    }
    if (value.text.empty())
        value.text = folder;
    else if (value.text.back() == Separator)
        value.text += folder + Separator;
    else
        value.text += Separator + folder;
    return Changed;
}

ExitStatus Remove(PathValue &value, const std::wstring &folder)
{
    auto [start, end] = LastEntryOf(value.text, folder);
    if (start == std::wstring::npos) {
        PrintLine(folder + L" is not on the Path");
        return Unchanged;
    }
    if (end < value.text.size())
        ++end;
    else if (start > 0)
        --start;
    value.text.erase(start, end - start);
    return Changed;
}

void AnnounceEnvironmentChange()
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
}

int Usage()
{
    PrintLine(L"usage: pathentry add|remove user|machine FOLDER");
    return UsageError;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 4)
        return Usage();
    const std::wstring action = argv[1];
    const std::wstring scope = argv[2];
    const std::wstring folder = argv[3];
    if ((action != L"add" && action != L"remove") || (scope != L"user" && scope != L"machine") || folder.empty())
        return Usage();
    if (folder.find(Separator) != std::wstring::npos) {
        PrintLine(L"a folder whose name holds ';' cannot be a Path entry: " + folder);
        return UsageError;
    }

    const bool machine = scope == L"machine";
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(
        machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
        machine ? L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment" : L"Environment", 0,
        KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (opened != ERROR_SUCCESS) {
        PrintLine(L"cannot open the " + scope + L" environment: " + SystemMessage(opened));
        return RegistryError;
    }
    std::optional<PathValue> value = ReadPath(key);
    ExitStatus status = RegistryError;
    if (value) {
        status = action == L"add" ? Add(*value, folder) : Remove(*value, folder);
        if (status == Changed && !WritePath(key, *value))
            status = RegistryError;
    }
    RegCloseKey(key);
    if (status == Changed) {
        AnnounceEnvironmentChange();
        PrintLine((action == L"add" ? L"added " : L"removed ") + folder);
    }
    return status;
}

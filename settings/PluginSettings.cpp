#include "settings/PluginSettings.h"

#include <shlwapi.h>

#include "chapter/SafeFile.h"

namespace {

const WCHAR kSettingsFileName[] = L"Tavrel_Chapter.ini";
const WCHAR kSection[] = L"Pickup";
const WCHAR kEnabledKey[] = L"Enabled";
const WCHAR kCountKey[] = L"Count";
const WCHAR kNameKey[] = L"Name";
const WCHAR kKeptSection[] = L"PickedUp";
const WCHAR kSkipSection[] = L"Skip";
const WCHAR kTitleKey[] = L"Title";

std::wstring ReadValue(const std::wstring &path, const WCHAR *key, const WCHAR *fallback,
                       const WCHAR *section = kSection) {
    // One more than the longest value: a value that fills it was cut.
    WCHAR value[kMaxSkipTitleUnits + 2] = {};
    ::GetPrivateProfileStringW(section, key, fallback, value, kMaxSkipTitleUnits + 2, path.c_str());
    return value;
}

bool ReadSwitch(const std::wstring &path, const WCHAR *section, bool &value) {
    const std::wstring text = ReadValue(path, kEnabledKey, L"", section);
    if (text != L"0" && text != L"1") return false;
    value = text == L"1";
    return true;
}

// One of the lists a section keeps: its count, then each item under
// itemKey and its number from 1.
struct CListKeys {
    const WCHAR *m_Section;
    const WCHAR *m_ItemKey;
    size_t m_Most;
    bool (*m_Valid)(const std::wstring &);

    std::wstring Key(size_t index) const { return m_ItemKey + std::to_wstring(index + 1); }
};
const CListKeys kNameKeys = {kSection, kNameKey, kMaxListNames, IsListName};
const CListKeys kTitleKeys = {kSkipSection, kTitleKey, kMaxSkipTitles, IsSkipTitle};

// All the items or none: a list with a hole or a bad item is not the user's.
bool ReadList(const std::wstring &path, const CListKeys &keys, std::vector<std::wstring> &items) {
    const std::wstring count = ReadValue(path, kCountKey, L"", keys.m_Section);
    if (count.empty() || count.size() > 2 || count.find_first_not_of(L"0123456789") != count.npos)
        return false;
    const size_t n = static_cast<size_t>(std::stoul(count));
    if (n > keys.m_Most) return false;
    std::vector<std::wstring> read;
    for (size_t i = 0; i < n; ++i) {
        std::wstring item = ReadValue(path, keys.Key(i).c_str(), L"", keys.m_Section);
        if (!keys.m_Valid(item)) return false;
        read.push_back(std::move(item));
    }
    items.swap(read);
    return true;
}

// A section whole: its switch, then the list.
std::wstring SectionText(const CListKeys &keys, bool on, const std::vector<std::wstring> &items) {
    std::wstring text = std::wstring(L"[") + keys.m_Section + L"]\r\n";
    text += std::wstring(kEnabledKey) + L"=" + (on ? L"1" : L"0") + L"\r\n";
    size_t count = 0;
    std::wstring lines;
    for (const std::wstring &item : items) {
        if (!keys.m_Valid(item) || count == keys.m_Most) continue;
        lines += keys.Key(count++) + L"=" + item + L"\r\n";
    }
    return text + kCountKey + L"=" + std::to_wstring(count) + L"\r\n" + lines;
}

// The sections of others that the file holds, kept through a rewrite: the
// pickup's memory.
std::wstring KeptSections(const std::wstring &path) {
    std::vector<WCHAR> section(64 * 1024);
    const DWORD length = ::GetPrivateProfileSectionW(
        kKeptSection, section.data(), static_cast<DWORD>(section.size()), path.c_str());
    if (length == 0) return std::wstring();
    std::wstring text = std::wstring(L"[") + kKeptSection + L"]\r\n";
    for (DWORD at = 0; at < length && section[at] != L'\0';) {
        const std::wstring line(&section[at]);
        at += static_cast<DWORD>(line.size()) + 1;
        text += line + L"\r\n";
    }
    return text;
}

}  // namespace

std::vector<std::wstring> CPluginSettings::DefaultSkipTitles() { return {L"CM"}; }

std::vector<std::wstring> CPluginSettings::DefaultListNames() {
    return {L"{name}.chapters.txt", L"{name}.chapter.txt", L"{name}.chapters.xml",
            L"{name}.ffmetadata"};
}

std::wstring SettingsFileIn(const std::wstring &pluginFolder) {
    if (pluginFolder.empty()) return std::wstring();
    std::wstring path = pluginFolder;
    if (path.back() != L'\\') path += L'\\';
    return path + kSettingsFileName;
}

std::wstring SettingsFileOf(HMODULE module) {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    // A name that fills the buffer was cut, and its folder would be another.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    ::PathRemoveFileSpecW(path);
    return SettingsFileIn(path);
}

bool IsListName(const std::wstring &name) {
    if (name.empty() || name.size() > MAX_PATH) return false;
    // The profile functions drop blanks around a value.
    if (name.front() == L' ' || name.back() == L' ') return false;
    if (name.find_first_of(L"\\/:*?\"<>|") != name.npos) return false;
    for (wchar_t c : name)
        if (c < 0x20) return false;
    // Not a name for the folder itself or the one above it.
    return name.find_first_not_of(L". ") != name.npos;
}

std::wstring ListPathFor(const std::wstring &recording, const std::wstring &listName) {
    const size_t slash = recording.find_last_of(L"\\/");
    const size_t start = slash == recording.npos ? 0 : slash + 1;
    const size_t dot = recording.find_last_of(L'.');
    const size_t end = dot == recording.npos || dot < start ? recording.size() : dot;
    const std::wstring stem = recording.substr(start, end - start);
    std::wstring name = listName;
    const std::wstring field = kRecordingNameField;
    for (size_t at = name.find(field); at != name.npos; at = name.find(field, at + stem.size()))
        name.replace(at, field.size(), stem);
    return recording.substr(0, start) + name;
}

CPluginSettings ReadSettings(const std::wstring &path) {
    CPluginSettings settings;
    if (path.empty() || !::PathFileExistsW(path.c_str())) return settings;
    ReadSwitch(path, kSection, settings.m_fPickup);
    ReadList(path, kNameKeys, settings.m_ListNames);
    ReadSwitch(path, kSkipSection, settings.m_fSkip);
    ReadList(path, kTitleKeys, settings.m_SkipTitles);
    return settings;
}

bool WriteSettings(const std::wstring &path, const CPluginSettings &settings) {
    if (path.empty()) return false;
    // UTF-16 with its mark, which the profile functions read back as such.
    std::wstring text =
        L"\xFEFF" + SectionText(kNameKeys, settings.m_fPickup, settings.m_ListNames);
    text += SectionText(kTitleKeys, settings.m_fSkip, settings.m_SkipTitles);
    text += KeptSections(path);
    CChapterFileWriter writer;
    return ReplaceFileWith(path, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                           writer);
}

std::wstring JoinListNames(const std::vector<std::wstring> &names) {
    std::wstring text;
    for (const std::wstring &name : names) text += name + L"\r\n";
    return text;
}

namespace {

// The lines of text, blanks around each dropped and empty lines left out;
// false at the first line that is not good or past the most.
bool SplitLines(const std::wstring &text, size_t most, bool (*good)(const std::wstring &),
                std::vector<std::wstring> &lines, std::wstring &bad) {
    std::vector<std::wstring> split;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == text.npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(L" \t\r");
        if (first == line.npos) continue;
        line = line.substr(first, line.find_last_not_of(L" \t\r") - first + 1);
        if (!good(line) || split.size() == most) {
            bad = line;
            return false;
        }
        split.push_back(line);
    }
    lines.swap(split);
    return true;
}

}  // namespace

bool SplitListNames(const std::wstring &text, std::vector<std::wstring> &names, std::wstring &bad) {
    return SplitLines(text, kMaxListNames, IsListName, names, bad);
}

bool IsSkipTitle(const std::wstring &title) {
    if (title.empty() || title.size() > kMaxSkipTitleUnits) return false;
    if (title.find_first_of(L"\r\n") != title.npos) return false;
    const wchar_t *blanks = L" \t";
    return title.find_first_not_of(blanks) == 0 &&
           title.find_last_not_of(blanks) == title.size() - 1;
}

bool SplitSkipTitles(const std::wstring &text, std::vector<std::wstring> &titles,
                     std::wstring &bad) {
    return SplitLines(text, kMaxSkipTitles, IsSkipTitle, titles, bad);
}

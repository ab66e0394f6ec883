#include "settings/PluginSettings.h"

#include <shlwapi.h>

#include <utility>

#include "chapter/IniReader.h"
#include "win/FileReplace.h"
#include "win/Resource.h"

namespace {

const WCHAR kSettingsFileName[] = L"Tavrel_Chapter.ini";
const WCHAR kSection[] = L"Pickup";
const WCHAR kEnabledKey[] = L"Enabled";
const WCHAR kCountKey[] = L"Count";
const WCHAR kNameKey[] = L"Name";
const WCHAR kMemorySection[] = L"PickedUp";
const WCHAR kMemoryKey[] = L"List";
const WCHAR kSkipSection[] = L"Skip";
const WCHAR kTitleKey[] = L"Title";

// The settings file's sections as the profile functions find them: the first
// section of a name (later ones of the same name are never read), and in it
// the first entry of a key.
class CSettingsText : private CIniVisitor {
public:
    explicit CSettingsText(std::wstring text) : m_Text(std::move(text)) {
        ParseIniText(m_Text, *this);
    }

    // The whole value, its quotes dropped; false when the key is missing.
    bool Find(const WCHAR *section, const std::wstring &key, std::wstring &value) const {
        const Entries *entries = Section(section);
        if (entries == nullptr) return false;
        for (const CIniEntry &entry : *entries) {
            if (!IniNameEquals(entry.m_Name, entry.m_NameLength, key.c_str())) continue;
            value = IniEntryString(&entry, entry.m_Value ? entry.m_ValueLength + 1 : 1);
            return true;
        }
        return false;
    }

    // The values as they stand after each '=', in file order; a line without
    // one is left out.
    std::vector<std::wstring> Values(const WCHAR *section) const {
        std::vector<std::wstring> values;
        if (const Entries *entries = Section(section))
            for (const CIniEntry &entry : *entries)
                if (entry.m_Value) values.emplace_back(entry.m_Value, entry.m_ValueLength);
        return values;
    }

private:
    typedef std::vector<CIniEntry> Entries;
    struct CSection {
        std::wstring m_Name;
        Entries m_Entries;
    };

    const Entries *Section(const WCHAR *name) const {
        for (const CSection &section : m_Sections)
            if (IniNameEquals(section.m_Name.data(), section.m_Name.size(), name))
                return &section.m_Entries;
        return nullptr;
    }

    void OnSection(const wchar_t *name, size_t length) override {
        m_Current = kNone;
        for (const CSection &section : m_Sections)
            if (section.m_Name.size() == length &&
                IniNameEquals(name, length, section.m_Name.c_str()))
                return;
        m_Current = m_Sections.size();
        m_Sections.push_back(CSection{std::wstring(name, length), Entries()});
    }

    void OnEntry(const CIniEntry &entry) override {
        if (m_Current != kNone) m_Sections[m_Current].m_Entries.push_back(entry);
    }

    static const size_t kNone = static_cast<size_t>(-1);
    std::wstring m_Text;
    std::vector<CSection> m_Sections;
    size_t m_Current = kNone;
};

// What the file holds, at most kMaxSettingsFileBytes of it. False with the
// system's error when it cannot be opened or read, and with
// ERROR_FILE_TOO_LARGE when it is larger. Read to one byte past the limit
// rather than by its size, which may change under the read.
bool ReadSettingsText(const std::wstring &path, std::wstring &text, DWORD &error) {
    error = ERROR_INVALID_NAME;
    if (path.empty()) return false;
    win::unique_hfile file(::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    std::string bytes(kMaxSettingsFileBytes + 1, '\0');
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), &bytes[done], static_cast<DWORD>(bytes.size()) - done, &read,
                        nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (read == 0) break;
        done += read;
    }
    if (done > kMaxSettingsFileBytes) {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    text = DecodeProfileText(bytes.data(), done);
    return true;
}

// Names that open a device rather than a file, also with an extension
// ("NUL.txt" is NUL) and blanks before it; letters in either case.
bool IsDeviceName(const std::wstring &name) {
    std::wstring base = name.substr(0, name.find(L'.'));
    base.erase(base.find_last_not_of(L' ') + 1);
    for (wchar_t &c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0))
        return false;
    // The superscript digits count as digits here too.
    return (base[3] >= L'0' && base[3] <= L'9') || base[3] == 0x00B9 || base[3] == 0x00B2 ||
           base[3] == 0x00B3;
}

// A section's switch and list: its count, then each item under itemKey and
// its number from 1.
struct CListKeys {
    const WCHAR *m_Section;
    const WCHAR *m_ItemKey;
    size_t m_Most;
    bool (*m_Valid)(const std::wstring &);

    std::wstring Key(size_t index) const { return m_ItemKey + std::to_wstring(index + 1); }
};

const CListKeys kNameKeys = {kSection, kNameKey, kMaxListNames, IsListName};
const CListKeys kTitleKeys = {kSkipSection, kTitleKey, kMaxSkipTitles, IsSkipTitle};

void ReadSwitch(const CSettingsText &text, const WCHAR *section, bool &value) {
    std::wstring enabled;
    if (text.Find(section, kEnabledKey, enabled) && (enabled == L"0" || enabled == L"1"))
        value = enabled == L"1";
}

// All the items or none: a list with a hole or a bad item is not the user's.
bool ReadList(const CSettingsText &text, const CListKeys &keys, std::vector<std::wstring> &items) {
    std::wstring count;
    if (!text.Find(keys.m_Section, kCountKey, count) || count.empty() || count.size() > 2 ||
        count.find_first_not_of(L"0123456789") != count.npos)
        return false;
    const size_t n = static_cast<size_t>(std::stoul(count));
    if (n > keys.m_Most) return false;
    std::vector<std::wstring> read;
    for (size_t i = 0; i < n; ++i) {
        std::wstring item;
        if (!text.Find(keys.m_Section, keys.Key(i), item) || !keys.m_Valid(item)) return false;
        read.push_back(std::move(item));
    }
    items.swap(read);
    return true;
}

CPluginSettings SettingsOf(const CSettingsText &text) {
    CPluginSettings settings;
    ReadSwitch(text, kSection, settings.m_fPickup);
    ReadList(text, kNameKeys, settings.m_ListNames);
    ReadSwitch(text, kSkipSection, settings.m_fSkip);
    ReadList(text, kTitleKeys, settings.m_SkipTitles);
    return settings;
}

// The file as it stands, for a write that keeps one of its parts. False
// when a file is there that cannot be read: replacing it would lose what it
// holds. One that is missing or too large holds nothing to keep.
bool ReadForUpdate(const std::wstring &path, CSettingsFile &file, DWORD *pError) {
    std::wstring text;
    DWORD error;
    if (ReadSettingsText(path, text, error)) {
        const CSettingsText settingsText(std::move(text));
        file.m_Settings = SettingsOf(settingsText);
        file.m_PickedUp = settingsText.Values(kMemorySection);
        return true;
    }
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_FILE_TOO_LARGE) return true;
    if (pError != nullptr) *pError = error;
    return false;
}

void AddEntry(std::wstring &text, const std::wstring &key, const std::wstring &value) {
    text += key + L"=" + value + L"\r\n";
}

// The profile functions drop a pair of quotes around a value, and an item
// may start and end with one quote; another pair around it keeps it whole.
std::wstring Quoted(const std::wstring &item) {
    if (item.size() >= 2 && item.front() == item.back() &&
        (item.front() == L'\'' || item.front() == L'"'))
        return L"\"" + item + L"\"";
    return item;
}

std::wstring ListSection(const CListKeys &keys, bool on, const std::vector<std::wstring> &items) {
    std::wstring text = std::wstring(L"[") + keys.m_Section + L"]\r\n";
    AddEntry(text, kEnabledKey, on ? L"1" : L"0");
    size_t count = 0;
    std::wstring lines;
    for (const std::wstring &item : items) {
        if (!keys.m_Valid(item) || count == keys.m_Most) continue;
        AddEntry(lines, keys.Key(count++), Quoted(item));
    }
    AddEntry(text, kCountKey, std::to_wstring(count));
    return text + lines;
}

std::wstring SettingsSection(const CPluginSettings &settings) {
    return ListSection(kNameKeys, settings.m_fPickup, settings.m_ListNames) +
           ListSection(kTitleKeys, settings.m_fSkip, settings.m_SkipTitles);
}

// The memory's section within room units, the newest entries kept; empty
// when no entry is kept.
std::wstring MemorySection(const std::vector<std::wstring> &pickedUp, size_t room) {
    std::vector<const std::wstring *> kept;
    for (const std::wstring &value : pickedUp)
        if (value.find_first_of(std::wstring(L"\r\n\0", 3)) == value.npos) kept.push_back(&value);
    const std::wstring header = std::wstring(L"[") + kMemorySection + L"]\r\n";
    for (size_t first = 0; first < kept.size(); ++first) {
        std::wstring text = header;
        for (size_t i = first; i < kept.size(); ++i)
            AddEntry(text, kMemoryKey + std::to_wstring(i - first + 1), *kept[i]);
        if (text.size() <= room) return text;
    }
    return std::wstring();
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
    // A drive root such as "C:\" already ends in a backslash.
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
    return name.find_first_not_of(L". ") != name.npos && !IsDeviceName(name);
}

std::wstring ListPathFor(const std::wstring &recording, const std::wstring &listName) {
    const size_t slash = recording.find_last_of(L"\\/");
    const size_t start = slash == recording.npos ? 0 : slash + 1;
    const size_t dot = recording.find_last_of(L'.');
    // A dot in the folder part is no extension: in "D:\rec.d\news" the last dot is at 6 and the
    // name starts at 9, so the stem is "news".
    const size_t end = dot == recording.npos || dot < start ? recording.size() : dot;
    const std::wstring stem = recording.substr(start, end - start);
    std::wstring name = listName;
    const std::wstring field = kRecordingNameField;
    // The search resumes behind the inserted stem; a recording whose own name contains the field
    // would otherwise be replaced without end.
    for (size_t at = name.find(field); at != name.npos; at = name.find(field, at + stem.size()))
        name.replace(at, field.size(), stem);
    return recording.substr(0, start) + name;
}

CSettingsFile ReadSettingsFile(const std::wstring &path) {
    CSettingsFile file;
    ReadForUpdate(path, file, nullptr);
    return file;
}

bool WriteSettingsFile(const std::wstring &path, const CSettingsFile &file, DWORD *pError) {
    // UTF-16 with its mark, which the profile functions read back as such.
    std::wstring text = L"\xFEFF" + SettingsSection(file.m_Settings);
    const size_t limit = kMaxSettingsFileBytes / sizeof(wchar_t);
    text += MemorySection(file.m_PickedUp, limit > text.size() ? limit - text.size() : 0);
    CFileWriter writer;
    return ReplaceFileWith(path, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                           writer, pError);
}

CPluginSettings ReadSettings(const std::wstring &path) { return ReadSettingsFile(path).m_Settings; }

bool UpdateSettingsFile(const std::wstring &path,
                        const std::function<void(CSettingsFile &file)> &change, DWORD *pError,
                        DWORD waitMs) {
    const CFileGuard guard(path, waitMs);
    if (!guard.Held()) {
        if (pError != nullptr) *pError = guard.Error();
        return false;
    }
    CSettingsFile file;
    if (!ReadForUpdate(path, file, pError)) return false;
    change(file);
    return WriteSettingsFile(path, file, pError);
}

bool WriteSettings(const std::wstring &path, const CPluginSettings &settings, DWORD *pError,
                   DWORD waitMs) {
    return UpdateSettingsFile(
        path, [&](CSettingsFile &file) { file.m_Settings = settings; }, pError, waitMs);
}

bool WritePickupMemory(const std::wstring &path, const std::vector<std::wstring> &pickedUp,
                       DWORD *pError) {
    return UpdateSettingsFile(
        path, [&](CSettingsFile &file) { file.m_PickedUp = pickedUp; }, pError);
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

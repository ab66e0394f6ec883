#include "chapter/ChapterFile.h"

#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "chapter/IniReader.h"
#include "win/Resource.h"

namespace {

const wchar_t kSection[] = L"Settings";
const DWORD kMissingPosHigh = 0xFFFFFFFFu;

// About the fewest units a chapter's four keys take in a file this module
// writes.
const size_t kUnitsPerChapter = 64;

enum ChapterKey { kTime, kPosLow, kPosHigh, kPowHigh, kText, kKeyCount };

const wchar_t *const kKeyNames[kKeyCount] = {L"Time_", L"PosLow_", L"PosHigh_", L"PowHigh_",
                                             L"Text_"};
const size_t kKeyLengths[kKeyCount] = {5, 7, 8, 8, 5};

// The first entry of each key of one chapter; an entry without a name
// pointer stands for a missing key.
struct CChapterKeys {
    CIniEntry m_Entry[kKeyCount];
};

const CIniEntry *Present(const CIniEntry &entry) { return entry.m_Name ? &entry : nullptr; }

// The index of a key name "<Base>_<i>" as "%d" writes it: no sign, no
// leading zero. Any other spelling is a key that no chapter read asks for.
bool ParseIndex(const wchar_t *digits, size_t length, DWORD &index) {
    if (length == 0 || length > 9 || (digits[0] == L'0' && length > 1)) return false;
    DWORD value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (digits[i] < L'0' || digits[i] > L'9') return false;
        value = value * 10 + static_cast<DWORD>(digits[i] - L'0');
    }
    index = value;
    return true;
}

// Collects in one pass the first "Count" and the first entry of every chapter
// key of the first "Settings" section: what the profile functions would find
// key by key.
class CChapterKeyCollector : public CIniVisitor {
public:
    // Room for the chapters that text of this many units could hold.
    explicit CChapterKeyCollector(size_t units)
        : m_InSettings(false),
          m_SeenSettings(false),
          m_Count() {
        m_Keys.reserve(std::min<size_t>(units / kUnitsPerChapter, kMaxChapterCount));
    }

    void OnSection(const wchar_t *name, size_t length) override {
        m_InSettings = !m_SeenSettings && IniNameEquals(name, length, kSection);
        if (m_InSettings) m_SeenSettings = true;
    }

    void OnEntry(const CIniEntry &entry) override {
        if (!m_InSettings) return;
        if (IniNameEquals(entry.m_Name, entry.m_NameLength, L"Count")) {
            if (!m_Count.m_Name) m_Count = entry;
            return;
        }
        for (int key = 0; key < kKeyCount; ++key) {
            const size_t baseLength = kKeyLengths[key];
            if (entry.m_NameLength <= baseLength ||
                !IniNameEquals(entry.m_Name, baseLength, kKeyNames[key]))
                continue;
            DWORD index;
            if (!ParseIndex(entry.m_Name + baseLength, entry.m_NameLength - baseLength, index) ||
                index >= kMaxChapterCount)
                return;
            if (index >= m_Keys.size()) m_Keys.resize(index + 1, CChapterKeys());
            CIniEntry &slot = m_Keys[index].m_Entry[key];
            if (!slot.m_Name) slot = entry;
            return;
        }
    }

    const CIniEntry *Count() const { return Present(m_Count); }
    const CIniEntry *Key(DWORD index, ChapterKey key) const {
        return index < m_Keys.size() ? Present(m_Keys[index].m_Entry[key]) : nullptr;
    }

private:
    bool m_InSettings;
    bool m_SeenSettings;
    CIniEntry m_Count;
    std::vector<CChapterKeys> m_Keys;
};

CChapterInfo ReadChapter(const CChapterKeyCollector &keys, DWORD index) {
    CChapterInfo chapter;
    chapter.m_Time = IniEntryInt(keys.Key(index, kTime), 0);
    chapter.m_PosLow = IniEntryInt(keys.Key(index, kPosLow), 0);
    DWORD high = IniEntryInt(keys.Key(index, kPosHigh), static_cast<INT>(kMissingPosHigh));
    if (high == kMissingPosHigh) high = IniEntryInt(keys.Key(index, kPowHigh), 0);
    chapter.m_PosHigh = high;
    // One unit more than a title holds, so that a pair split by the limit
    // shows and goes whole.
    chapter.m_Text = IniEntryString(keys.Key(index, kText), kMaxTitleUnits + 2);
    CutTitle(chapter.m_Text);
    return chapter;
}

// Writes value in decimal at p, as "%lu" does; returns the end.
wchar_t *PutNumber(wchar_t *p, DWORD value) {
    wchar_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *p++ = digits[--count];
    return p;
}

// Writes "<base><index>=" at p; returns the end.
wchar_t *PutKey(wchar_t *p, ChapterKey key, DWORD index) {
    p = std::copy(kKeyNames[key], kKeyNames[key] + kKeyLengths[key], p);
    p = PutNumber(p, index);
    *p++ = L'=';
    return p;
}

// The longest key with a number: "PosHigh_", ten digits, "=", ten digits,
// CR LF. Lines are put together here and appended whole, a unit at a time
// into the text costing more than the rest of a save's own work.
const size_t kLineUnits = 32;

void AppendNumber(std::wstring &out, DWORD value) {
    wchar_t line[kLineUnits];
    out.append(line, PutNumber(line, value) - line);
}

void AppendKey(std::wstring &out, ChapterKey key, DWORD index) {
    wchar_t line[kLineUnits];
    out.append(line, PutKey(line, key, index) - line);
}

void AppendNumberLine(std::wstring &out, ChapterKey key, DWORD index, DWORD value) {
    wchar_t line[kLineUnits];
    wchar_t *p = PutNumber(PutKey(line, key, index), value);
    *p++ = L'\r';
    *p++ = L'\n';
    out.append(line, p - line);
}

// A CR or LF would end the line and let the rest of the title be read as
// keys of its own; it is written as a space.
wchar_t Flattened(wchar_t c) { return c == L'\r' || c == L'\n' ? L' ' : c; }

// Blanks at either end would be trimmed on reading and matching quotes at
// both ends dropped; inside quotes the title comes back as it is.
bool NeedsQuotes(const std::wstring &title) {
    if (title.empty()) return false;
    const wchar_t first = Flattened(title[0]), last = Flattened(title[title.size() - 1]);
    if (IsProfileBlank(first) || IsProfileBlank(last)) return true;
    return title.size() >= 2 && (first == L'"' || first == L'\'') && last == first;
}

void AppendTitle(std::wstring &out, const std::wstring &title) {
    const bool quoted = NeedsQuotes(title);
    if (quoted) out.push_back(L'"');
    const size_t start = out.size();
    out += title;
    for (size_t i = start; i < out.size(); ++i) out[i] = Flattened(out[i]);
    if (quoted) out.push_back(L'"');
}

// Whole-file read, bounded by kMaxChapterFileBytes. Returns false when there
// is nothing to read: no file, no access, or a file over the limit.
bool ReadWholeFile(const std::wstring &path, std::wstring &text, DWORD &error) {
    win::unique_hfile file(::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size)) {
        error = ::GetLastError();
        return false;
    }
    if (size.QuadPart > kMaxChapterFileBytes) {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    const DWORD total = static_cast<DWORD>(size.QuadPart);
    // Read into wide storage so that a UTF-16LE file, the form written here,
    // needs no second buffer; the padding unit stays zero for an odd size.
    std::wstring raw((total + 1) / 2, L'\0');
    char *bytes = reinterpret_cast<char *>(&raw[0]);
    DWORD done = 0;
    while (done < total) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), bytes + done, total - done, &read, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (read == 0) break;
        done += read;
    }
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    if (done >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        raw.resize((done + 1) / 2);
        raw.erase(0, 1);
        text.swap(raw);
    } else {
        text = DecodeProfileText(bytes, done);
    }
    return true;
}

bool Refused(DWORD *pError, DWORD error) {
    if (pError != nullptr) *pError = error;
    return false;
}

// An empty list is kept as the absence of its file.
bool RemoveChapterFile(const std::wstring &path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    return ::DeleteFileW(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool CChapterFile::Parse(const std::wstring &text, CChapterData &data) {
    CChapterKeyCollector keys(text.size());
    ParseIniText(text, keys);
    if (keys.Count() == nullptr) return false;
    const INT count = static_cast<INT>(IniEntryInt(keys.Count(), 0));
    if (count <= 0) return true;
    const DWORD wanted =
        static_cast<DWORD>(count) < kMaxChapterCount ? static_cast<DWORD>(count) : kMaxChapterCount;
    // Every chapter up to the count is added, keys or none, so the room is
    // taken once.
    data.m_List.reserve(data.m_List.size() + wanted);
    for (DWORD i = 0; i < wanted; ++i) data.Add(ReadChapter(keys, i));
    return true;
}

std::wstring CChapterFile::Format(const CChapterData &data) {
    size_t estimate = 32;
    for (const CChapterInfo &chapter : data.m_List) estimate += 96 + chapter.m_Text.size();
    std::wstring out;
    out.reserve(estimate);
    out.push_back(static_cast<wchar_t>(0xFEFF));
    out += L"[Settings]\r\nCount=";
    AppendNumber(out, data.GetCount());
    out += L"\r\n";
    DWORD index = 0;
    for (const CChapterInfo &chapter : data.m_List) {
        AppendNumberLine(out, kTime, index, chapter.m_Time);
        AppendNumberLine(out, kPosLow, index, chapter.m_PosLow);
        AppendNumberLine(out, kPosHigh, index, chapter.m_PosHigh);
        AppendKey(out, kText, index);
        AppendTitle(out, chapter.m_Text);
        out += L"\r\n";
        ++index;
    }
    return out;
}

std::unique_ptr<CChapterData> CChapterFile::Load(const std::wstring &path) {
    std::unique_ptr<CChapterData> data(new (std::nothrow) CChapterData);
    if (!data) return nullptr;
    CProblem problem;
    if (!path.empty()) Read(path, *data, problem);
    return data;
}

bool CChapterFile::Read(const std::wstring &path, CChapterData &data, CProblem &problem,
                        ChapterFileCheck check) {
    std::wstring text;
    DWORD error = ERROR_SUCCESS;
    if (!ReadWholeFile(path, text, error)) {
        problem = MakeProblem(error == ERROR_FILE_TOO_LARGE ? ProblemCode::kFileTooLarge
                                                            : ProblemCode::kFileRead);
        if (error == ERROR_FILE_TOO_LARGE)
            problem.m_Value = kMaxChapterFileBytes;
        else
            problem.m_SystemError = error;
        problem.m_File = path;
        return false;
    }
    // A text that is no chapter file adds nothing to data.
    if (Parse(text, data) || check == ChapterFileCheck::kAnyFile) return true;
    problem = MakeProblem(ProblemCode::kNotChapterFile);
    problem.m_File = path;
    return false;
}

bool CChapterFile::ReadForUpdate(const std::wstring &path, CChapterData &data, CProblem &problem,
                                 ChapterFileCheck check) {
    if (Read(path, data, problem, check)) return true;
    const DWORD error = problem.m_SystemError;
    if (problem.m_Code != ProblemCode::kFileRead ||
        (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
        return false;
    problem = CProblem();
    return true;
}

bool CChapterFile::Save(const CChapterData &data, const std::wstring &path,
                        CChapterFileWriter &writer, DWORD *pError) {
    if (path.empty()) return Refused(pError, ERROR_INVALID_NAME);
    if (data.m_List.empty()) {
        const std::wstring target = ExtendedPath(path);
        return (!target.empty() && RemoveChapterFile(target)) ||
               Refused(pError, ERROR_ACCESS_DENIED);
    }
    if (data.GetCount() > kMaxChapterCount) return Refused(pError, ERROR_FILE_TOO_LARGE);
    const std::wstring text = Format(data);
    if (text.size() > kMaxChapterFileBytes / sizeof(wchar_t))
        return Refused(pError, ERROR_FILE_TOO_LARGE);
    return ReplaceFileWith(path, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                           writer, pError);
}

CProblem CChapterFile::SaveProblem(const std::wstring &path, DWORD error) {
    CProblem problem = MakeProblem(error == ERROR_FILE_TOO_LARGE ? ProblemCode::kChapterFileFull
                                                                 : ProblemCode::kFileWrite);
    if (error == ERROR_FILE_TOO_LARGE)
        problem.m_Value = kMaxChapterCount;
    else
        problem.m_SystemError = error;
    problem.m_File = path;
    return problem;
}

std::unique_ptr<CChapterData> CChapterData::Load(const std::wstring &path) {
    return CChapterFile::Load(path);
}

bool CChapterData::Save(const std::wstring &path) const {
    CChapterFileWriter writer;
    return CChapterFile::Save(*this, path, writer);
}

std::wstring ChapterFolderOf(HMODULE module) {
    WCHAR path[kModulePathUnits] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, kModulePathUnits);
    // A name that fills the buffer was cut, and its folder would be another.
    if (length == 0 || length >= kModulePathUnits) return std::wstring();
    ::PathRemoveFileSpecW(path);
    if (!::PathAppendW(path, L"Chapter")) return std::wstring();
    return path;
}

void GetChapterFilePath(const std::wstring &chapterFolder, const std::wstring &recordedPath,
                        std::wstring &chapterPath) {
    chapterPath.clear();
    if (chapterFolder.empty() || chapterFolder.size() >= MAX_PATH ||
        recordedPath.size() >= MAX_PATH)
        return;
    WCHAR path[MAX_PATH] = {};
    ::lstrcpynW(path, chapterFolder.c_str(), MAX_PATH);
    // The file name goes into a buffer of its own: PathRenameExtensionW
    // assumes MAX_PATH units from the pointer it is given.
    WCHAR name[MAX_PATH] = {};
    ::lstrcpynW(name, ::PathFindFileNameW(recordedPath.c_str()), MAX_PATH);
    if (!::PathRenameExtensionW(name, L".ini")) return;
    if (!::PathAppendW(path, name)) return;
    chapterPath = path;
}

bool IsSameChapterFile(const std::wstring &a, const std::wstring &b) {
    return !a.empty() && ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

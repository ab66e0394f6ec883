#include "chapter/ChapterFile.h"

#include <shlwapi.h>

#include <algorithm>
#include <functional>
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

// One chapter's keys as the collector has read them: each number already as
// GetPrivateProfileIntW reads it, with the default it would give for a
// missing or empty value, and the title as a view into the text.
struct CChapterKeys {
    DWORD m_Value[kText];
    // Where the title lies in the collector's titles: copied there while
    // its line is at hand, so that no second pass goes over the text.
    DWORD m_TitleOffset;
    DWORD m_TitleLength;
    // One bit per key: its first entry has been read, later ones are not.
    unsigned m_Seen;
};

const INT kKeyDefaults[kText] = {0, 0, static_cast<INT>(kMissingPosHigh), 0};

CChapterKeys NoKeys() {
    CChapterKeys keys = {};
    for (int key = 0; key < kText; ++key) keys.m_Value[key] = static_cast<DWORD>(kKeyDefaults[key]);
    return keys;
}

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

// The chapter key that a name starts with, found by its first letter so
// that most names are compared with one base name only; kKeyCount for none.
ChapterKey KeyOf(const wchar_t *name, size_t length) {
    if (length == 0) return kKeyCount;
    switch (FoldAscii(name[0])) {
    case L't':
        if (length > 5 && IniNameEquals(name, 5, kKeyNames[kTime])) return kTime;
        if (length > 5 && IniNameEquals(name, 5, kKeyNames[kText])) return kText;
        break;
    case L'p':
        if (length > 7 && IniNameEquals(name, 7, kKeyNames[kPosLow])) return kPosLow;
        if (length > 8 && IniNameEquals(name, 8, kKeyNames[kPosHigh])) return kPosHigh;
        if (length > 8 && IniNameEquals(name, 8, kKeyNames[kPowHigh])) return kPowHigh;
        break;
    }
    return kKeyCount;
}

// Collects in one pass the first "Count" and the first entry of every chapter
// key of the first "Settings" section, read as the profile functions would
// read them key by key.
class CChapterKeyCollector : public CIniVisitor {
public:
    // Room for the chapters that text of this many units could hold.
    explicit CChapterKeyCollector(size_t units)
        : m_InSettings(false),
          m_SeenSettings(false),
          m_Count() {
        m_Keys.reserve(std::min<size_t>(units / kUnitsPerChapter, kMaxChapterCount));
        // About what titles of a few words take in such a file.
        m_Titles.reserve(units / 8);
    }

    void OnSection(const wchar_t *name, size_t length) override {
        m_InSettings = !m_SeenSettings && IniNameEquals(name, length, kSection);
        if (m_InSettings) m_SeenSettings = true;
    }

    void OnEntry(const CIniEntry &entry) override {
        if (!m_InSettings) return;
        const ChapterKey key = KeyOf(entry.m_Name, entry.m_NameLength);
        if (key == kKeyCount) {
            if (!m_Count.m_Name && IniNameEquals(entry.m_Name, entry.m_NameLength, L"Count"))
                m_Count = entry;
            return;
        }
        const size_t baseLength = kKeyLengths[key];
        DWORD index;
        if (!ParseIndex(entry.m_Name + baseLength, entry.m_NameLength - baseLength, index) ||
            index >= kMaxChapterCount)
            return;
        if (index >= m_Keys.size()) m_Keys.resize(index + 1, NoKeys());
        CChapterKeys &keys = m_Keys[index];
        const unsigned bit = 1u << key;
        if (keys.m_Seen & bit) return;
        keys.m_Seen |= bit;
        if (key == kText) {
            // One unit more than a title holds, so that a pair split by the
            // limit shows and goes whole.
            const std::pair<const wchar_t *, size_t> title =
                IniEntryView(&entry, kMaxTitleUnits + 2);
            const size_t length = CutTitleLength(title.first, title.second);
            keys.m_TitleOffset = static_cast<DWORD>(m_Titles.size());
            keys.m_TitleLength = static_cast<DWORD>(length);
            m_Titles.append(title.first, length);
        } else {
            keys.m_Value[key] = IniEntryInt(&entry, kKeyDefaults[key]);
        }
    }

    const CIniEntry *Count() const { return m_Count.m_Name ? &m_Count : nullptr; }
    // Appends the first count chapters as read, keys or none, taking the
    // titles over: the collector is spent after it.
    void AppendTo(DWORD count, CChapterData &data) {
        const DWORD known = std::min<DWORD>(count, static_cast<DWORD>(m_Keys.size()));
        data.Reserve(count, 0);
        const size_t base = data.TakeTitles(std::move(m_Titles));
        const CChapterKeys none = NoKeys();
        for (DWORD i = 0; i < count; ++i) {
            const CChapterKeys &keys = i < known ? m_Keys[i] : none;
            const DWORD high = keys.m_Value[kPosHigh];
            data.AddTaken(keys.m_Value[kPosLow],
                          high == kMissingPosHigh ? keys.m_Value[kPowHigh] : high,
                          keys.m_Value[kTime], base, keys.m_TitleOffset, keys.m_TitleLength);
        }
    }

private:
    bool m_InSettings;
    bool m_SeenSettings;
    CIniEntry m_Count;
    std::vector<CChapterKeys> m_Keys;
    std::wstring m_Titles;
};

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
// CR LF.
const size_t kLineUnits = 32;

wchar_t *PutNumberLine(wchar_t *p, ChapterKey key, DWORD index, DWORD value) {
    p = PutNumber(PutKey(p, key, index), value);
    *p++ = L'\r';
    *p++ = L'\n';
    return p;
}

// A CR or LF would end the line and let the rest of the title be read as
// keys of its own; it is written as a space.
wchar_t Flattened(wchar_t c) { return c == L'\r' || c == L'\n' ? L' ' : c; }

// Blanks at either end would be trimmed on reading and matching quotes at
// both ends dropped; inside quotes the title comes back as it is.
bool NeedsQuotes(const wchar_t *title, size_t length) {
    if (length == 0) return false;
    const wchar_t first = Flattened(title[0]), last = Flattened(title[length - 1]);
    if (IsProfileBlank(first) || IsProfileBlank(last)) return true;
    return length >= 2 && (first == L'"' || first == L'\'') && last == first;
}

// The text of a chapter file made a piece at a time in a buffer of its
// own and handed to a sink whenever the buffer is full: a save then never
// holds the whole text, and each piece is written while it is still in the
// cache. Building the 19 MB of text for 100,000 chapters cost as much as
// writing it.
class CTextPieces {
public:
    typedef std::function<bool(const wchar_t *, size_t)> Sink;
    explicit CTextPieces(const Sink &sink)
        : m_Sink(sink),
          m_Buffer(new wchar_t[kPieceUnits]),
          m_p(m_Buffer.get()),
          m_fOk(true) {}

    // At least units of room, the buffer handed on first where it has less.
    wchar_t *Room(size_t units) {
        if (static_cast<size_t>(m_Buffer.get() + kPieceUnits - m_p) < units) Flush();
        return m_p;
    }
    void Took(wchar_t *end) { m_p = end; }
    void Put(wchar_t c) {
        if (m_p == m_Buffer.get() + kPieceUnits) Flush();
        *m_p++ = c;
    }
    bool Flush() {
        if (m_fOk && m_p > m_Buffer.get())
            m_fOk = m_Sink(m_Buffer.get(), static_cast<size_t>(m_p - m_Buffer.get()));
        m_p = m_Buffer.get();
        return m_fOk;
    }
    bool Ok() const { return m_fOk; }

private:
    static const size_t kPieceUnits = 131072;
    Sink m_Sink;
    std::unique_ptr<wchar_t[]> m_Buffer;
    wchar_t *m_p;
    bool m_fOk;
};

// The whole text of the file for data, in pieces; false once the sink was.
bool FormatInPieces(const CChapterData &data, const CTextPieces::Sink &sink) {
    CTextPieces out(sink);
    const wchar_t head[] = L"\xFEFF[Settings]\r\nCount=";
    wchar_t *p = out.Room(kLineUnits * 2);
    p = std::copy(head, head + (sizeof(head) / sizeof(head[0]) - 1), p);
    p = PutNumber(p, data.GetCount());
    *p++ = L'\r';
    *p++ = L'\n';
    out.Took(p);
    const int count = static_cast<int>(data.GetCount());
    for (int i = 0; i < count && out.Ok(); ++i) {
        const DWORD index = static_cast<DWORD>(i);
        const ULONGLONG position = data.PositionAt(i);
        size_t length = 0;
        const wchar_t *title = data.TitleAt(i, length);
        const bool quoted = NeedsQuotes(title, length);
        p = out.Room(kLineUnits * 4 + 1);
        p = PutNumberLine(p, kTime, index, data.TimeAt(i));
        p = PutNumberLine(p, kPosLow, index, static_cast<DWORD>(position));
        p = PutNumberLine(p, kPosHigh, index, static_cast<DWORD>(position >> 32));
        p = PutKey(p, kText, index);
        if (quoted) *p++ = L'"';
        out.Took(p);
        for (size_t k = 0; k < length; ++k) out.Put(Flattened(title[k]));
        p = out.Room(3);
        if (quoted) *p++ = L'"';
        *p++ = L'\r';
        *p++ = L'\n';
        out.Took(p);
    }
    return out.Flush();
}

size_t DigitsOf(DWORD value) {
    size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// The units FormatInPieces makes for data, counted without making them.
size_t FormattedUnits(const CChapterData &data) {
    const size_t count = data.GetCount();
    size_t units = 1 + 18 + DigitsOf(static_cast<DWORD>(count)) + 2;
    for (size_t i = 0; i < count; ++i) {
        const int at = static_cast<int>(i);
        const size_t index = DigitsOf(static_cast<DWORD>(i));
        const ULONGLONG position = data.PositionAt(at);
        size_t length = 0;
        const wchar_t *title = data.TitleAt(at, length);
        units += kKeyLengths[kTime] + kKeyLengths[kPosLow] + kKeyLengths[kPosHigh] +
                 kKeyLengths[kText] + 4 * (index + 1 + 2) + DigitsOf(data.TimeAt(at)) +
                 DigitsOf(static_cast<DWORD>(position)) +
                 DigitsOf(static_cast<DWORD>(position >> 32)) + length +
                 (NeedsQuotes(title, length) ? 2 : 0);
    }
    return units;
}

// The chapter file as a replace writes it: made as it is written.
class CChapterFileContent : public CFileContent {
public:
    explicit CChapterFileContent(const CChapterData &data) : m_Data(data) {}
    bool WriteTo(HANDLE file, CFileWriter &writer) const override {
        return FormatInPieces(m_Data, [&](const wchar_t *text, size_t units) {
            return writer.Write(file, text, static_cast<DWORD>(units * sizeof(wchar_t)));
        });
    }

private:
    const CChapterData &m_Data;
};

// The decoded text of a chapter file. A UTF-16LE file, the form written
// here, is its own text: the bytes are read into wide storage, left
// uninitialised (the read fills them), and the text starts after the mark.
class CFileText {
public:
    CFileText() : m_pText(nullptr), m_Length(0) {}
    const wchar_t *Text() const { return m_pText; }
    size_t Length() const { return m_Length; }

    bool Read(const std::wstring &path, DWORD &error);

private:
    std::unique_ptr<wchar_t[]> m_Units;
    std::wstring m_Decoded;
    const wchar_t *m_pText;
    size_t m_Length;
};

// Whole-file read, bounded by kMaxChapterFileBytes. Returns false when there
// is nothing to read: no file, no access, or a file over the limit.
bool CFileText::Read(const std::wstring &path, DWORD &error) {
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
    m_Units.reset(new (std::nothrow) wchar_t[total / 2 + 1]);
    if (!m_Units) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    char *bytes = reinterpret_cast<char *>(m_Units.get());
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
        // An odd last byte becomes a unit of its own with a zero high byte.
        if (done % 2 != 0) bytes[done] = 0;
        m_pText = m_Units.get() + 1;
        m_Length = (done + 1) / 2 - 1;
        return true;
    }
    m_Decoded = DecodeProfileText(bytes, done);
    m_Units.reset();
    m_pText = m_Decoded.c_str();
    m_Length = m_Decoded.size();
    return true;
}

// Appends the chapters of the text to data.
// False when the text has no "Settings" section with a "Count": no chapter
// file, and nothing added.
bool ParseText(const wchar_t *text, size_t length, CChapterData &data) {
    CChapterKeyCollector keys(length);
    ParseIniText(text, length, keys);
    if (keys.Count() == nullptr) return false;
    const INT count = static_cast<INT>(IniEntryInt(keys.Count(), 0));
    if (count <= 0) return true;
    const DWORD wanted =
        static_cast<DWORD>(count) < kMaxChapterCount ? static_cast<DWORD>(count) : kMaxChapterCount;
    // Every chapter up to the count is added, keys or none, so the room is
    // taken once.
    keys.AppendTo(wanted, data);
    return true;
}

bool Refused(const std::wstring &path, DWORD error, CProblem &problem) {
    if (error != ERROR_FILE_TOO_LARGE) {
        problem = FileProblemAt(ProblemCode::kFileWrite, path, error);
        return false;
    }
    problem = MakeProblem(ProblemCode::kChapterFileFull);
    problem.m_Value = kMaxChapterCount;
    problem.m_File = path;
    return false;
}

// An empty list is kept as the absence of its file. ERROR_SUCCESS when it
// is gone, else the system's error.
DWORD RemoveChapterFile(const std::wstring &path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS
                                                                              : error;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
    if (::DeleteFileW(path.c_str())) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

}  // namespace

bool CChapterFile::Parse(const std::wstring &text, CChapterData &data) {
    return ParseText(text.c_str(), text.size(), data);
}

std::wstring CChapterFile::Format(const CChapterData &data) {
    std::wstring out;
    out.reserve(FormattedUnits(data));
    FormatInPieces(data, [&out](const wchar_t *text, size_t units) {
        out.append(text, units);
        return true;
    });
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
    CFileText text;
    DWORD error = ERROR_SUCCESS;
    if (!text.Read(path, error)) {
        if (error == ERROR_FILE_TOO_LARGE) {
            problem = MakeProblem(ProblemCode::kFileTooLarge);
            problem.m_Value = kMaxChapterFileBytes;
            problem.m_File = path;
        } else {
            problem = FileProblemAt(ProblemCode::kFileRead, path, error);
        }
        return false;
    }
    // A text that is no chapter file adds nothing to data.
    if (ParseText(text.Text(), text.Length(), data) || check == ChapterFileCheck::kAnyFile)
        return true;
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

bool CChapterFile::Save(const CChapterData &data, const std::wstring &path, CFileWriter &writer,
                        CProblem &problem) {
    if (path.empty()) return Refused(path, ERROR_INVALID_NAME, problem);
    if (data.m_List.empty()) {
        const std::wstring target = ExtendedPath(path);
        if (target.empty()) return Refused(path, ERROR_INVALID_NAME, problem);
        const DWORD error = RemoveChapterFile(target);
        return error == ERROR_SUCCESS || Refused(path, error, problem);
    }
    if (data.GetCount() > kMaxChapterCount) return Refused(path, ERROR_FILE_TOO_LARGE, problem);
    if (FormattedUnits(data) > kMaxChapterFileBytes / sizeof(wchar_t))
        return Refused(path, ERROR_FILE_TOO_LARGE, problem);
    DWORD error = ERROR_SUCCESS;
    return ReplaceFileWith(path, CChapterFileContent(data), writer, &error) ||
           Refused(path, error, problem);
}

// A high half of 4294967295 is what a read takes for a missing "PosHigh",
// so it reads back as the missing "PowHigh": 0.
void CChapterFile::AsSaved(CChapterData &data) {
    for (wchar_t &c : data.m_Titles) c = Flattened(c);
    bool ordered = true;
    for (size_t i = 0; i < data.m_List.size(); ++i) {
        CChapterData::CEntry &entry = data.m_List[i];
        if (entry.m_PosHigh == kMissingPosHigh) entry.m_PosHigh = 0;
        if (i > 0 && MakePosition(entry.m_PosLow, entry.m_PosHigh) <
                         MakePosition(data.m_List[i - 1].m_PosLow, data.m_List[i - 1].m_PosHigh))
            ordered = false;
    }
    data.m_fOrdered = ordered;
}

std::unique_ptr<CChapterData> CChapterData::Load(const std::wstring &path) {
    return CChapterFile::Load(path);
}

bool CChapterData::Save(const std::wstring &path) const {
    CFileWriter writer;
    CProblem problem;
    return CChapterFile::Save(*this, path, writer, problem);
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

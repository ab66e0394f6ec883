#include "chapter/ChapterExport.h"

#include <algorithm>

#include "chapter/ChapterTime.h"

namespace {

const wchar_t kByteOrderMark = 0xFEFF;
const wchar_t kReplacement = 0xFFFD;

bool IsControl(wchar_t c) { return c < 0x20 || c == 0x7F; }

// "hh:mm:ss.mmm", as the chapter lists show it.
std::wstring ClockTime(DWORD ms) {
    std::wstring text;
    FormatTime(ms, text);
    return text;
}

void AppendUtf8(std::string &out, unsigned long code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

// Surrogate pairs become one four-byte character; a surrogate without its
// partner, which UTF-8 cannot hold, becomes U+FFFD.
std::string EncodeUtf8(const std::wstring &text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<unsigned long>(c) - 0xD800) << 10) +
                                (static_cast<unsigned long>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

namespace {

// A line of ogm text ends at CR or LF, and the other control characters are
// not text a tool reads back; a tab comes through mkvmerge as it is.
std::wstring OgmTitle(const std::wstring &title) {
    std::wstring out(title);
    for (wchar_t &c : out)
        if (IsControl(c) && c != L'\t') c = L' ';
    return out;
}

// The tab separates the time from the title, so it too becomes a space.
std::wstring TextTitle(const std::wstring &title) {
    std::wstring out(title);
    for (wchar_t &c : out)
        if (IsControl(c)) c = L' ';
    return out;
}

// ffmpeg's metadata file: "=", ";", "#", "\" and line breaks are escaped
// with a backslash, an escaped CR as much as an escaped LF, since ffmpeg
// ends a line at either. NUL would end ffmpeg's reading of the line.
std::wstring FfMetadataTitle(const std::wstring &title) {
    std::wstring out;
    out.reserve(title.size() + 8);
    for (const wchar_t c : title) {
        if (c == L'=' || c == L';' || c == L'#' || c == L'\\' || c == L'\n' || c == L'\r') {
            out.push_back(L'\\');
            out.push_back(c);
        } else if (IsControl(c) && c != L'\t') {
            out.push_back(L' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// XML 1.0 carries tab, LF and CR (as references, so that no parser folds
// them) but no other control character, and neither U+FFFE nor U+FFFF.
std::wstring XmlTitle(const std::wstring &title) {
    std::wstring out;
    out.reserve(title.size() + 16);
    for (const wchar_t c : title) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'\t':
            out += L"&#9;";
            break;
        case L'\n':
            out += L"&#10;";
            break;
        case L'\r':
            out += L"&#13;";
            break;
        case 0xFFFE:
        case 0xFFFF:
            out.push_back(kReplacement);
            break;
        default:
            out.push_back(IsControl(c) ? L' ' : c);
        }
    }
    return out;
}

std::wstring TwoDigits(size_t number) {
    std::wstring text = std::to_wstring(number);
    return number < 10 ? L"0" + text : text;
}

std::wstring Ogm(const std::vector<CChapterInfo> &chapters) {
    std::wstring out(1, kByteOrderMark);
    for (size_t i = 0; i < chapters.size(); ++i) {
        const std::wstring key = L"CHAPTER" + TwoDigits(i + 1);
        out += key + L"=" + ClockTime(chapters[i].m_Time) + L"\r\n";
        out += key + L"NAME=" + OgmTitle(chapters[i].m_Text) + L"\r\n";
    }
    return out;
}

// Each chapter ends where the next one starts. The file knows nothing of the
// recording's length, and ffmpeg needs an END for every chapter (it takes a
// missing one's next line as END) that is not before START (it refuses the
// whole file otherwise), so the last chapter ends 1 ms after it starts: the
// smallest end that gives it a length. In 64 bits, so that the largest time
// does not wrap to an END before its START.
std::wstring FfMetadata(const std::vector<CChapterInfo> &chapters) {
    std::wstring out = L";FFMETADATA1\n";
    for (size_t i = 0; i < chapters.size(); ++i) {
        const ULONGLONG start = chapters[i].m_Time;
        const ULONGLONG end = i + 1 < chapters.size() ? chapters[i + 1].m_Time : start + 1;
        out += L"[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_wstring(start) + L"\nEND=" +
               std::to_wstring(end) + L"\ntitle=" + FfMetadataTitle(chapters[i].m_Text) + L"\n";
    }
    return out;
}

// An edition holds at least one chapter, so no chapters give no edition.
std::wstring Matroska(const std::vector<CChapterInfo> &chapters) {
    std::wstring out = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n";
    if (!chapters.empty()) out += L"  <EditionEntry>\n";
    for (const CChapterInfo &chapter : chapters) {
        out += L"    <ChapterAtom>\n      <ChapterTimeStart>" + ClockTime(chapter.m_Time) +
               L"000000</ChapterTimeStart>\n      <ChapterDisplay>\n        <ChapterString>" +
               XmlTitle(chapter.m_Text) +
               L"</ChapterString>\n        <ChapterLanguage>jpn</ChapterLanguage>\n"
               L"      </ChapterDisplay>\n    </ChapterAtom>\n";
    }
    if (!chapters.empty()) out += L"  </EditionEntry>\n";
    out += L"</Chapters>\n";
    return out;
}

std::wstring TextLines(const std::vector<CChapterInfo> &chapters) {
    std::wstring out;
    for (const CChapterInfo &chapter : chapters)
        out += ClockTime(chapter.m_Time) + L"\t" + TextTitle(chapter.m_Text) + L"\r\n";
    return out;
}

}  // namespace

bool ParseExportFormat(const std::wstring &name, ExportFormat &format) {
    static const struct {
        const wchar_t *m_Name;
        ExportFormat m_Format;
    } kFormats[] = {{L"ogm", ExportFormat::kOgm},
                    {L"ffmetadata", ExportFormat::kFfMetadata},
                    {L"matroska", ExportFormat::kMatroska},
                    {L"text", ExportFormat::kText}};
    for (const auto &entry : kFormats) {
        if (::CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), entry.m_Name, -1,
                                   TRUE) == CSTR_EQUAL) {
            format = entry.m_Format;
            return true;
        }
    }
    return false;
}

std::vector<CChapterInfo> ExportOrder(const CChapterData &data) {
    std::vector<CChapterInfo> chapters(data.GetCount());
    for (size_t i = 0; i < chapters.size(); ++i) data.GetAt(static_cast<int>(i), chapters[i]);
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const CChapterInfo &a, const CChapterInfo &b) { return a.m_Time < b.m_Time; });
    return chapters;
}

std::wstring ChapterText(const CChapterData &data) { return TextLines(ExportOrder(data)); }

std::string ExportChapters(const CChapterData &data, ExportFormat format) {
    const std::vector<CChapterInfo> chapters = ExportOrder(data);
    switch (format) {
    case ExportFormat::kOgm:
        return EncodeUtf8(Ogm(chapters));
    case ExportFormat::kFfMetadata:
        return EncodeUtf8(FfMetadata(chapters));
    case ExportFormat::kMatroska:
        return EncodeUtf8(Matroska(chapters));
    case ExportFormat::kText:
        break;
    }
    return EncodeUtf8(std::wstring(1, kByteOrderMark) + TextLines(chapters));
}

bool ExportChapterFile(const CChapterData &data, ExportFormat format, const std::wstring &path,
                       CFileWriter &writer, DWORD *pError) {
    const std::string bytes = ExportChapters(data, format);
    return ReplaceFileWith(path, bytes.data(), static_cast<DWORD>(bytes.size()), writer, pError);
}

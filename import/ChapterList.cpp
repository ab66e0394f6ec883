/*
 * Takes a chapter list from a file or from bytes in memory to a vector of times and titles.
 * ReadBytes loads the file, ReadAs decodes it and picks a reader from kReaders, and that reader
 * fills a CListBuilder. ParseChapterList hands the builder's chapters over only when the whole
 * list was read and has at least one chapter. Failures travel back in a CProblem, to which
 * ReadChapterList adds the path.
 */
#include "import/ChapterList.h"

#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"
#include "import/ListReaders.h"
#include "win/Resource.h"

namespace {

// In the order their probes are asked: each format's start is its own.
const CListReader *const kReaders[] = {&kMatroskaListReader, &kFfMetadataListReader,
                                       &kOgmListReader, &kTextListReader};

// With kAuto the probes see the text from its first character that is no blank or break, and the
// first to accept wins. With a chosen format no probe is asked, so a reader can be handed content
// that its own probe would refuse. Null when nothing matches.
const CListReader *ReaderFor(ChapterListFormat format, const std::wstring &text) {
    if (format == ChapterListFormat::kAuto) {
        const size_t start = text.find_first_not_of(L" \t\r\n");
        const ListText rest = ListText(text).substr(start == std::wstring::npos ? 0 : start);
        for (const CListReader *reader : kReaders)
            if (reader->m_Probe(rest)) return reader;
        return nullptr;
    }
    for (const CListReader *reader : kReaders)
        if (reader->m_Format == format) return reader;
    return nullptr;
}

bool Blank(const std::wstring &text) {
    return text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
}

bool ReadAs(const std::string &bytes, ChapterListFormat format, CListBuilder &list,
            CProblem &problem) {
    const std::wstring text = DecodeList(bytes);
    // Settled before a reader is looked for, so that an empty or blank file gives kNoChapters,
    // which IsChapterListFile accepts, and not kNotAList.
    if (Blank(text)) {
        problem = MakeProblem(ProblemCode::kNoChapters);
        return false;
    }
    const CListReader *reader = ReaderFor(format, text);
    if (reader == nullptr) {
        problem = MakeProblem(ProblemCode::kNotAList);
        return false;
    }
    return reader->m_Read(CListInput{bytes, text}, list, problem);
}

CProblem FileProblem(ProblemCode code, DWORD error) {
    CProblem problem = MakeProblem(code);
    problem.m_SystemError = error;
    return problem;
}

// The bytes come in pieces, so that a stop asked for is seen between them.
const DWORD kReadPiece = 1 << 20;

bool ReadBytes(const std::wstring &path, std::string &bytes, CProblem &problem,
               CJobProgress *progress = nullptr) {
    win::unique_hfile file(::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        problem = FileProblemAt(ProblemCode::kFileOpen, path, ::GetLastError());
        return false;
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size)) {
        problem = FileProblem(ProblemCode::kFileSize, ::GetLastError());
        return false;
    }
    // Checked before the buffer is allocated. The limit must also stay below 4 GiB, since the loop
    // below counts in DWORDs.
    if (size.QuadPart > kMaxChapterFileBytes) {
        problem = MakeProblem(ProblemCode::kFileTooLarge);
        problem.m_Value = kMaxChapterFileBytes;
        return false;
    }
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    // Declared after file, so it is destroyed first, while the handle is still open.
    const CReadingFile reading(progress, file.get());
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD left = static_cast<DWORD>(bytes.size()) - done;
        const bool ok = ::ReadFile(file.get(), &bytes[done], left < kReadPiece ? left : kReadPiece,
                                   &read, nullptr) != FALSE;
        // Asked before ok is looked at: a read that fails because of the stop is then reported as
        // kCancelled, not as a read error.
        if (progress != nullptr && progress->Cancelled()) {
            problem = MakeProblem(ProblemCode::kCancelled);
            return false;
        }
        if (!ok) {
            problem = FileProblem(ProblemCode::kFileRead, ::GetLastError());
            return false;
        }
        // Other programs may write to the file meanwhile. If it has shrunk, the read ends here and
        // the buffer is cut to what arrived; bytes added after the size was taken are not read.
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return true;
}

}  // namespace

// Goes through the exporter's own name parser, so both sides take the same names. kAuto is not
// among the results; a caller has to choose it itself.
bool ParseChapterListFormat(const std::wstring &name, ChapterListFormat &format) {
    ExportFormat exported;
    if (!ParseExportFormat(name, exported)) return false;
    switch (exported) {
    case ExportFormat::kOgm:
        format = ChapterListFormat::kOgm;
        break;
    case ExportFormat::kFfMetadata:
        format = ChapterListFormat::kFfMetadata;
        break;
    case ExportFormat::kMatroska:
        format = ChapterListFormat::kMatroska;
        break;
    case ExportFormat::kText:
        format = ChapterListFormat::kText;
        break;
    }
    return true;
}

bool ParseChapterList(const std::string &bytes, ChapterListFormat format,
                      std::vector<CListedChapter> &chapters, CProblem &problem,
                      const CJobProgress *progress) {
    CListBuilder list(progress);
    if (!ReadAs(bytes, format, list, problem)) return false;
    // Must come before the count: a list stopped before its first chapter would otherwise be
    // reported as having none.
    if (list.Cancelled()) {
        problem = MakeProblem(ProblemCode::kCancelled);
        return false;
    }
    if (list.Count() == 0) {
        problem = MakeProblem(ProblemCode::kNoChapters);
        return false;
    }
    chapters.swap(list.Chapters());
    return true;
}

bool IsChapterListFile(const std::wstring &path) {
    std::string bytes;
    CProblem problem;
    if (!ReadBytes(path, bytes, problem)) return false;
    std::vector<CListedChapter> chapters;
    // The list is parsed to its end, and the chapters are thrown away. kNoChapters counts as a
    // yes, whether it comes from blank text or from a reader that found nothing to add.
    return ParseChapterList(bytes, ChapterListFormat::kAuto, chapters, problem) ||
           problem.m_Code == ProblemCode::kNoChapters;
}

bool ReadChapterList(const std::wstring &path, ChapterListFormat format,
                     std::vector<CListedChapter> &chapters, CProblem &problem,
                     CJobProgress *progress) {
    std::string bytes;
    if (ReadBytes(path, bytes, problem, progress) &&
        ParseChapterList(bytes, format, chapters, problem, progress))
        return true;
    // Set last, because the steps above replace the whole problem and most of their problems carry
    // no path.
    problem.m_File = path;
    return false;
}

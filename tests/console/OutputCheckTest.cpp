// What the exporter does with a file at its output: a chapter list (an
// export before, a list of another tool) or an empty file is replaced; a
// recording, a chapter file or anything else stays unless -y is given; the
// chapter file being exported stays by whatever name it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/ChapterExport.h"
#include "console/OutputCheck.h"
#include "fakedriver/RecordingFile.h"
#include "support/Chapters.h"
#include "support/TestFiles.h"
#include "support/TransportStreams.h"
#include "win/Resource.h"

using testing_support::ChapterFileText;
using testing_support::ChapterList;
using testing_support::CTempFolder;
using testing_support::NumberedChapters;
using testing_support::Utf16LeFile;
using testing_support::WriteBytes;
using testing_support::WritePayloadPacket;

namespace {

// The chapter list exists until the end of the return expression, and the text handed back is a
// string of its own. With 0 chapters it gives the export of an empty list, which the table below
// expects to be replaced just as a filled one is.
std::string Export(int chapters, ExportFormat format) {
    return ExportChapters(*ChapterList(NumberedChapters(chapters)), format);
}

// count packets of size bytes with no PCR in any, after junk bytes of
// something else.
std::string Packets(DWORD size, int count, size_t junk) {
    // The filler is 0x01, which is not the transport stream sync byte 0x47, so it cannot pass for
    // the start of a packet. 1000 bytes of it are 5 x 192 + 40, so the first packet then starts at
    // no multiple of the packet size.
    std::string bytes(junk, '\x01');
    std::vector<BYTE> packet(size);
    for (int i = 0; i < count; ++i) {
        WritePayloadPacket(packet.data(), size, i);
        // Appended with its length, as a zero byte inside a packet would end a plain C string
        // early.
        bytes.append(reinterpret_cast<const char *>(packet.data()), size);
    }
    return bytes;
}

// The input, the "chapter file" row and copy.ini hold these same bytes, so content alone cannot
// tell the file being exported from a copy of it.
std::string ChapterFileBytes() { return Utf16LeFile(ChapterFileText(NumberedChapters(2))); }

// A test writes a file and asks Check about it; Check supplies the chapter file being exported
// through Input, so a test need not create that first.
class OutputCheckTest : public ::testing::Test {
protected:
    // Made at the first call and left alone afterwards. Check calls this each time, also while a
    // test has the file open as standard output, so it must not be written again then.
    std::wstring Input() {
        const std::wstring path = m_Folder / L"録画.ini";
        if (!testing_support::FileExists(path)) WriteBytes(path, ChapterFileBytes());
        return path;
    }
    // The problem's code, or kNone where the output may be written.
    ProblemCode Check(const std::wstring &output, bool overwrite) {
        CProblem problem;
        const bool may = MayWriteOutput(Input(), output, overwrite, problem);
        // The result and the code must agree: true goes with kNone, false with some other code.
        EXPECT_EQ(may, problem.m_Code == ProblemCode::kNone);
        if (!may) {
            // The problem names the output just as the caller gave it, not a resolved path; for
            // standard output that is "-" itself.
            EXPECT_EQ(output, problem.m_File);
        }
        return problem.m_Code;
    }

    CTempFolder m_Folder{L"tavrel-output-"};
};

TEST_F(OutputCheckTest, ListsAndEmptyFilesAreReplacedTheRestOnlyWhenTold) {
    // A row holds what lies at the output and the answer without -y. The two rows of 188-byte
    // packets mark the limit for a recording: eight of them (1504 bytes) are one, seven (1316
    // bytes) are not.
    const struct {
        const char *m_Label;
        // A std::string, because some rows contain zero bytes; those rows give the length of their
        // literal explicitly.
        std::string m_Bytes;
        ProblemCode m_Code;
    } kCases[] = {
        {"empty", "", ProblemCode::kNone},
        {"blank lines", "\r\n \t\n", ProblemCode::kNone},
        {"ogm export", Export(2, ExportFormat::kOgm), ProblemCode::kNone},
        {"ffmetadata export", Export(2, ExportFormat::kFfMetadata), ProblemCode::kNone},
        {"matroska export", Export(2, ExportFormat::kMatroska), ProblemCode::kNone},
        {"text export", Export(2, ExportFormat::kText), ProblemCode::kNone},
        {"ogm export of no chapters", Export(0, ExportFormat::kOgm), ProblemCode::kNone},
        {"text export of no chapters", Export(0, ExportFormat::kText), ProblemCode::kNone},
        {"matroska export of no chapters", Export(0, ExportFormat::kMatroska), ProblemCode::kNone},
        {"ffmetadata export of no chapters", Export(0, ExportFormat::kFfMetadata),
         ProblemCode::kNone},
        {"another tool's ogm list", "CHAPTER01=00:00:01.000\nCHAPTER01NAME=a\n",
         ProblemCode::kNone},
        {"another tool's matroska list",
         "<?xml version=\"1.0\"?>\n<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\n"
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:01.000000000"
         "</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>\n",
         ProblemCode::kNone},
        // XML, or what begins as XML does, that no reader of lists takes.
        {"a web page", "<!DOCTYPE html>\n<html><body>\xE3\x83\xA1\xE3\x83\xA2</body></html>\n",
         ProblemCode::kOutputIsOther},
        {"another tool's matroska tags",
         "<?xml version=\"1.0\"?>\n<Tags><Tag><Simple><Name>TITLE</Name></Simple></Tag></Tags>\n",
         ProblemCode::kOutputIsOther},
        {"bytes that begin with <",
         std::string("<\x8A\xD7\x82\xBD\x09&\xF3", 8) + std::string(500, '\x01'),
         ProblemCode::kOutputIsOther},
        {"188-byte packets", Packets(188, 8, 0), ProblemCode::kOutputIsRecording},
        {"192-byte packets after junk", Packets(192, 8, 1000), ProblemCode::kOutputIsRecording},
        {"seven packets", Packets(188, 7, 0), ProblemCode::kOutputIsOther},
        {"chapter file", ChapterFileBytes(), ProblemCode::kOutputIsChapterFile},
        {"words", std::string(10000, 'x'), ProblemCode::kOutputIsOther},
        {"a list that is not text", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(500, '\0'),
         ProblemCode::kOutputIsOther},
    };
    for (const auto &c : kCases) {
        // The checks below are the same lines for each row, so the label is what tells which row
        // failed.
        SCOPED_TRACE(c.m_Label);
        const std::wstring output = m_Folder / L"out";
        // The rows share one path. If this write failed, the checks would judge the bytes of the
        // row before, so the test stops here.
        ASSERT_TRUE(WriteBytes(output, c.m_Bytes));
        EXPECT_EQ(c.m_Code, Check(output, false));
        EXPECT_EQ(ProblemCode::kNone, Check(output, true)) << "-y replaces it";
    }
}

TEST_F(OutputCheckTest, ARecordingOfTheStandInDriverAndOneBeingWritten) {
    const std::wstring recording = m_Folder / L"news.ts";
    bool made = false;
    ASSERT_TRUE(fake_driver::MakeRecordingFile(recording, 3000000, 1000000, made));
    EXPECT_EQ(ProblemCode::kOutputIsRecording, Check(recording, false));
    // The recorder still writing it, sharing it with readers only.
    win::unique_hfile writer(::CreateFileW(recording.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    EXPECT_EQ(ProblemCode::kOutputIsRecording, Check(recording, false));
    // A program that shares it with nobody: what it is cannot be told.
    writer.reset();
    // Share mode 0 is refused while another handle is open, so the writer has to be closed before
    // this.
    win::unique_hfile holder(
        ::CreateFileW(recording.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    CProblem problem;
    // Called directly and not through Check, since the system error is wanted as well as the code.
    EXPECT_FALSE(MayWriteOutput(Input(), recording, false, problem));
    EXPECT_EQ(ProblemCode::kFileOpen, problem.m_Code);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), problem.m_SystemError);
}

TEST_F(OutputCheckTest, NothingThereOrAFolderIsLeftToTheWrite) {
    ASSERT_TRUE(::CreateDirectoryW((m_Folder / L"folder").c_str(), nullptr));
    // kNone says just that there is nothing here to keep. The write may still fail, as with the
    // folder or the missing parent, and reports that itself.
    for (const wchar_t *name : {L"new.txt", L"folder", L"missing\\new.txt"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_EQ(ProblemCode::kNone, Check(m_Folder / name, false));
    }
}

TEST_F(OutputCheckTest, NeverTheChapterFileItselfByAnyName) {
    const std::wstring input = Input();
    ASSERT_TRUE(::CreateDirectoryW((m_Folder / L"sub").c_str(), nullptr));
    // Names that differ as text but lead to the one file. They are collected first and then
    // checked in one loop, with and without -y.
    std::vector<std::wstring> names = {input, m_Folder / L".\\録画.ini",
                                       m_Folder / L"sub\\..\\録画.ini"};
    std::wstring upper = input;
    ::CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    names.push_back(upper);
    std::wstring slashes = input;
    for (wchar_t &c : slashes)
        if (c == L'\\') c = L'/';
    names.push_back(slashes);
    wchar_t shortName[MAX_PATH] = {};
    // The call gives 0 on failure, and the long path itself where the volume keeps no short names;
    // neither adds a new name to try.
    if (::GetShortPathNameW(input.c_str(), shortName, MAX_PATH) && input != shortName)
        names.push_back(shortName);
    // A hard link is a second directory entry for the same file. No comparison of paths can show
    // that, so the check has to compare the files themselves.
    ASSERT_TRUE(::CreateHardLinkW((m_Folder / L"link.ini").c_str(), input.c_str(), nullptr));
    names.push_back(m_Folder / L"link.ini");
    // The current directory belongs to the whole process, so it is kept here and put back after
    // the loop.
    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(::SetCurrentDirectoryW((m_Folder / L"sub").c_str()));
    // Relative to sub, the current directory by now, so it leads back up to the input.
    names.push_back(L"..\\録画.ini");
    for (const std::wstring &name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_EQ(ProblemCode::kOutputIsInput, Check(name, false));
        EXPECT_EQ(ProblemCode::kOutputIsInput, Check(name, true)) << "not even with -y";
    }
    ::SetCurrentDirectoryW(current);
    // A copy of the same bytes is another file.
    ASSERT_TRUE(WriteBytes(m_Folder / L"copy.ini", ChapterFileBytes()));
    EXPECT_EQ(ProblemCode::kOutputIsChapterFile, Check(m_Folder / L"copy.ini", false));
    // Unlike the input under its other names, the copy gives way to -y.
    EXPECT_EQ(ProblemCode::kNone, Check(m_Folder / L"copy.ini", true));
}

// A "-" is standard output, which the shell may have opened on any file.
TEST_F(OutputCheckTest, ADashIsWhereStandardOutputGoes) {
    const std::wstring input = Input(), other = m_Folder / L"other.txt";
    ASSERT_TRUE(WriteBytes(other, ""));
    // The standard handle is shared by the whole process, test output included, so it is put back
    // after each case.
    const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const struct {
        const char *m_Label;
        std::wstring m_File;
        ProblemCode m_Code;
    } kCases[] = {
        {"the chapter file, appended to", input, ProblemCode::kOutputIsInput},
        {"another file", other, ProblemCode::kNone},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.m_Label);
        // Opened for appending, as >> does, so the file's content cannot be read through this
        // handle. It closes at the end of the pass, after the saved handle is back in place.
        win::unique_hfile file(::CreateFileW(c.m_File.c_str(), FILE_APPEND_DATA,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        ::SetStdHandle(STD_OUTPUT_HANDLE, file.get());
        EXPECT_EQ(c.m_Code, Check(L"-", false));
        // -y changes neither answer: the input stays refused and the other file stays allowed.
        EXPECT_EQ(c.m_Code, Check(L"-", true)) << "-y alike";
        ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    }
    // A pipe, a console or no standard output at all is no file to keep.
    for (const HANDLE handle : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, saved}) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
        EXPECT_EQ(ProblemCode::kNone, Check(L"-", false));
    }
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

}  // namespace

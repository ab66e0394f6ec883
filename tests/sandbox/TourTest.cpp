#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "chapter/ChapterExport.h"
#include "sandbox/Playback.h"
#include "sandbox/TourScript.h"
#include "support/TestFiles.h"
#include "win/Resource.h"

namespace {

using testing_support::FileExists;
using testing_support::ProgramFolder;
using testing_support::ReadBytes;

// The tour waits for windows to paint between its steps and gives up by
// itself after two minutes; this is the margin beyond that.
const DWORD kTourWaitMs = 180 * 1000;
const DWORD kSettleMs = 1000;

struct ReportedChapter {
    DWORD PosLow;
    DWORD PosHigh;
    DWORD Time;
};

struct Report {
    std::vector<ReportedChapter> Chapters;
    std::vector<ReportedChapter> CommandChapters;
    std::string LastLine;
    std::string Text;
};

Report ParseReport(const std::string &text) {
    Report report;
    report.Text = text;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const bool byCommand = line.compare(0, 16, "command-chapter ") == 0;
        if (byCommand || line.compare(0, 8, "chapter ") == 0) {
            std::istringstream fields(line.substr(byCommand ? 16 : 8));
            ReportedChapter chapter = {};
            fields >> chapter.PosLow >> chapter.PosHigh >> chapter.Time;
            (byCommand ? report.CommandChapters : report.Chapters).push_back(chapter);
        }
        report.LastLine = line;
    }
    return report;
}

std::wstring Profile(const std::wstring &path, const WCHAR *key) {
    WCHAR value[2048] = {};
    ::GetPrivateProfileStringW(L"Settings", key, L"<missing>", value, 2048, path.c_str());
    return value;
}

std::wstring Key(const WCHAR *base, size_t index) {
    return std::wstring(base) + L"_" + std::to_wstring(index);
}

DWORD ProfileNumber(const std::wstring &path, const std::wstring &key) {
    return static_cast<DWORD>(std::wcstoul(Profile(path, key.c_str()).c_str(), nullptr, 10));
}

// Where the plug-in loaded from plugins keeps a recording's chapters.
std::wstring ChapterFileOf(const std::wstring &plugins, const WCHAR *recording) {
    WCHAR path[MAX_PATH] = {};
    ::lstrcpynW(path, (plugins + L"\\Chapter").c_str(), MAX_PATH);
    ::PathAppendW(path, ::PathFindFileNameW(recording));
    ::PathRenameExtensionW(path, L".ini");
    return path;
}

// Runs the sandbox's tour with its plug-in in pluginFolder; the exit code,
// or a failure when it could not start or did not end.
::testing::AssertionResult RunTour(const std::wstring &pluginFolder, DWORD &exitCode) {
    const std::wstring exe = ProgramFolder() + L"..\\Tavrel_Sandbox.exe";
    if (!FileExists(exe)) return ::testing::AssertionFailure() << "no sandbox beside the tests";
    std::wstring commandLine = L"\"" + exe + L"\" --tour --plugins \"" + pluginFolder + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        return ::testing::AssertionFailure() << "CreateProcessW failed: " << ::GetLastError();
    win::unique_handle hProcess(process.hProcess);
    win::unique_handle hThread(process.hThread);
    if (::WaitForSingleObject(hProcess.get(), kTourWaitMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(hProcess.get(), 99);
        ::WaitForSingleObject(hProcess.get(), 10000);
        return ::testing::AssertionFailure() << "the tour did not end";
    }
    ::GetExitCodeProcess(hProcess.get(), &exitCode);
    // The sandbox's windows were the active ones; Wine hands the activation
    // on for a while after the process has gone, and a test program that
    // starts meanwhile (one that needs the focus, say) would lose it.
    ::Sleep(kSettleMs);
    return ::testing::AssertionSuccess();
}

class SandboxTourTest : public ::testing::Test {
protected:
    testing_support::CTempFolder m_Folder{L"tour"};
};

// Several seconds: the tour lets the windows paint between its steps.
TEST_F(SandboxTourTest, CompletesAndSavesTheChaptersItAdded) {
    ASSERT_FALSE(m_Folder.Path().empty());
    const std::wstring plugins = m_Folder / L"Plugins";
    DWORD exitCode = 0;
    ASSERT_TRUE(RunTour(plugins, exitCode));

    std::string text;
    ASSERT_TRUE(ReadBytes(plugins + L"\\" + tour::kReportName, text)) << "no report";
    const Report report = ParseReport(text);
    ASSERT_EQ("completed", report.LastLine) << report.Text;
    EXPECT_EQ(0u, exitCode);
    ASSERT_EQ(tour::kChapterCount, report.Chapters.size()) << report.Text;

    size_t count = 0;
    const SampleRecording *recordings = SampleRecordings(count);
    ASSERT_LT(tour::kRecording, count);
    const std::wstring path = ChapterFileOf(plugins, recordings[tour::kRecording].Path);
    ASSERT_TRUE(FileExists(path)) << "no chapter file beside the loaded plug-in";

    EXPECT_EQ(std::to_wstring(tour::kChapterCount), Profile(path, L"Count"));
    for (size_t i = 0; i < tour::kChapterCount; ++i) {
        const ReportedChapter &at = report.Chapters[i];
        const ULONGLONG playing = MakePosition(at.PosLow, at.PosHigh);
        const ULONGLONG expected = playing - tour::kAddBackBytes;
        EXPECT_GE(at.Time, tour::kChapters[i].TimeMs) << i << ": the tour moved playback there";
        EXPECT_EQ(at.Time, ProfileNumber(path, Key(L"Time", i))) << i;
        EXPECT_EQ(static_cast<DWORD>(expected), ProfileNumber(path, Key(L"PosLow", i))) << i;
        EXPECT_EQ(static_cast<DWORD>(expected >> 32), ProfileNumber(path, Key(L"PosHigh", i))) << i;
        EXPECT_EQ(std::wstring(tour::kChapters[i].Title), Profile(path, Key(L"Text", i).c_str()))
            << i;
    }
    EXPECT_EQ(L"<missing>", Profile(path, Key(L"Time", tour::kChapterCount).c_str()));

    // The export from the select dialog's context menu: beside the chapter
    // file, what the exporter makes of the chapters the dialog listed.
    WCHAR exported[MAX_PATH] = {};
    ::lstrcpynW(exported, path.c_str(), MAX_PATH);
    ::PathRenameExtensionW(exported, tour::kExportExtension);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(exported, bytes)) << "no export beside the chapter file";
    const std::unique_ptr<CChapterData> saved = CChapterData::Load(path);
    ASSERT_NE(nullptr, saved.get());
    EXPECT_EQ(ExportChapters(*saved, ExportFormat::kMatroska), bytes);

    // The second recording: the add command's chapter, saved at once, and
    // the chapter list dropped on the edit dialog, saved with it, in time
    // order (the positions follow the times there).
    ASSERT_EQ(1u, report.CommandChapters.size()) << report.Text;
    const std::unique_ptr<CChapterData> second =
        CChapterData::Load(ChapterFileOf(plugins, recordings[tour::kSecondRecording].Path));
    ASSERT_EQ(1 + tour::kImportCount, second->GetCount());
    std::vector<DWORD> times;
    CChapterInfo chapter;
    for (int i = 0; second->GetAt(i, chapter); ++i) times.push_back(chapter.m_Time);
    const ReportedChapter &byCommand = report.CommandChapters[0];
    std::vector<DWORD> expectedTimes(tour::kImportTimes, tour::kImportTimes + tour::kImportCount);
    expectedTimes.insert(
        std::upper_bound(expectedTimes.begin(), expectedTimes.end(), byCommand.Time),
        byCommand.Time);
    EXPECT_EQ(expectedTimes, times);
    EXPECT_TRUE(second->Contains(
        byCommand.Time, MakePosition(byCommand.PosLow, byCommand.PosHigh) - tour::kAddBackBytes));

    // The recording with a list beside it: the list's chapters, saved by
    // the plug-in itself, at the positions of the recording's clock (a PCR
    // every 1,000 packets, 94 ms apart at the driver's rate).
    const std::unique_ptr<CChapterData> picked =
        CChapterData::Load(ChapterFileOf(plugins, recordings[tour::kPickupRecording].Path));
    ASSERT_EQ(tour::kPickupCount, picked->GetCount());
    for (int i = 0; picked->GetAt(i, chapter); ++i) {
        EXPECT_EQ(tour::kPickupTimes[i], chapter.m_Time) << i;
        EXPECT_EQ(tour::kPickupTimes[i] / 94 * 188000ULL, PositionOf(chapter)) << i;
    }
    EXPECT_NE(std::string::npos, report.Text.find("The settings were not confirmed"))
        << report.Text;
    // With chapter skip on, playing across the commercial moved playback to
    // its end; the tour turned the switch off again.
    EXPECT_NE(std::string::npos, report.Text.find("Skipped the commercial")) << report.Text;
}

}  // namespace

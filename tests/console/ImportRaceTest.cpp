// The console importer racing the plug-in's add command and a second
// importer on one chapter file, as a post-recording script and the user at
// the add key meet: every chapter any of them saved is in the file at the
// end, round after round.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/ChapterSession.h"
#include "fakedriver/RecordingFile.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace {

using testing_support::ExitCodeOf;
using testing_support::StartProgram;
using testing_support::WriteBytes;

int Rounds() {
    const std::wstring rounds = testing_support::Variable(L"TAVREL_RACE_ROUNDS");
    return rounds.empty() ? 100 : std::stoi(rounds);
}

std::string OgmList(DWORD seconds, const char *title) {
    char line[128];
    std::snprintf(line, sizeof(line), "CHAPTER01=00:00:%02lu.000\r\nCHAPTER01NAME=%s\r\n",
                  static_cast<unsigned long>(seconds), title);
    return line;
}

bool Holds(const CChapterData &data, DWORD time) {
    for (int i = 0; i < static_cast<int>(data.GetCount()); ++i)
        if (data.TimeAt(i) == time) return true;
    return false;
}

TEST(ImportRaceSoak, TwoImportersAndTheAddCommandOnOneFileLoseNothing) {
    testing_support::CTempFolder folder(L"race");
    ASSERT_FALSE(folder.Path().empty());
    const std::wstring importer =
        testing_support::ProgramFolder() + L"..\\Tavrel_ChapterImport.exe";
    ASSERT_TRUE(testing_support::FileExists(importer));
    // A recording that takes the importers a moment to read: 24 MB, 40 s.
    const std::wstring recording = folder / L"rec.ts";
    bool made = false;
    ASSERT_TRUE(fake_driver::MakeRecordingFile(recording, 188ull * 128000, 601600, made));
    const std::wstring first = folder / L"first.txt", second = folder / L"second.txt";
    ASSERT_TRUE(WriteBytes(first, OgmList(10, "first")));
    ASSERT_TRUE(WriteBytes(second, OgmList(20, "second")));

    CChapterSession session;
    session.SetChapterFolder(folder.Path());
    const int rounds = Rounds();
    int lost = 0, added = 0;
    for (int round = 0; round < rounds; ++round) {
        // A recording of its own each round, so that every round starts
        // from no chapter file; the chapter file is named after it.
        const std::wstring name = L"round" + std::to_wstring(round) + L".ts";
        session.Follow(folder / name);
        const std::wstring chapterFile = session.ChapterFile();
        const std::wstring arguments = L"\"" + recording + L"\" \"" + chapterFile + L"\"";
        win::unique_handle a, b;
        ASSERT_TRUE(StartProgram(importer, L"\"" + first + L"\" " + arguments, a));
        ASSERT_TRUE(StartProgram(importer, L"\"" + second + L"\" " + arguments, b));
        // The add key, pressed again and again while both run.
        std::vector<DWORD> times;
        for (DWORD k = 0; ::WaitForSingleObject(a.get(), 0) == WAIT_TIMEOUT ||
                          ::WaitForSingleObject(b.get(), 0) == WAIT_TIMEOUT;
             ++k) {
            CChapterInfo chapter;
            chapter.m_Time = 30000 + k;
            SetPosition(chapter, 1000000ull + k);
            bool put = false;
            const CProblem problem = session.AddChapter(chapter, put);
            EXPECT_EQ(ProblemCode::kNone, problem.m_Code)
                << static_cast<int>(problem.m_Code) << " error " << problem.m_SystemError;
            if (put) times.push_back(chapter.m_Time);
            ::Sleep(2);
        }
        EXPECT_EQ(0u, ExitCodeOf(a));
        EXPECT_EQ(0u, ExitCodeOf(b));
        const std::unique_ptr<CChapterData> saved = CChapterData::Load(chapterFile);
        bool whole = Holds(*saved, 10000) && Holds(*saved, 20000);
        for (DWORD time : times) whole = whole && Holds(*saved, time);
        EXPECT_EQ(times.size() + 2, saved->GetCount());
        if (!whole) ++lost;
        added += static_cast<int>(times.size());
    }
    std::printf("%d rounds, %d chapters added by the command, rounds that lost any: %d\n", rounds,
                added, lost);
    EXPECT_EQ(0, lost);
}

}  // namespace

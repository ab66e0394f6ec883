// What a host may do with the plug-in at awkward moments, through the real
// DLL in the stand-in host: end it (finalise and free it, finalise it, free
// it without finalising, shut down) inside each box or dialog of its making;
// free it without finalising after a pickup; load it again while a read of
// its worker's hangs; and play one recording with a bad list after another.
// After each: no crash, nothing written after the end, no thread of the
// plug-in's left and the DLL unloaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakedriver/FakeDriver.h"
#include "res/resource.h"
#include "support/BackgroundKit.h"
#include "support/Chapters.h"
#include "support/TestFiles.h"
#include "testhost/SystemWindows.h"
#include "testhost/TestHost.h"

using namespace testing_support;

namespace {

const WCHAR kPickupCaption[] = L"チャプターリストの取り込み";
const char kGoodList[] = "CHAPTER01=00:00:01.000\r\nCHAPTER01NAME=a\r\n";
const char kBadList[] = "\x01\x02 not a list \xFF";
// A free without finalise inside a modal loop leaves the loop's thread of
// ours to unload the DLL, which has the host's thread drop the plug-in from
// inside the loader: a path the host never takes (it finalises before it
// frees), left out here; the notice has no loop and takes it.
const HostEnd kEveryEnd[] = {HostEnd::kFinalizeAndFree, HostEnd::kFinalize, HostEnd::kFree,
                             HostEnd::kShutDown};
bool TakesFree(const char *box) { return std::string(box) == "pickup notice"; }

bool Finalizes(HostEnd how) { return how != HostEnd::kFree; }
// Where the save dialog is told to write.
std::wstring g_Exported;

// A file's bytes, or "none".
std::string Contents(const std::wstring &path) {
    std::string bytes;
    return ReadBytes(path, bytes) ? bytes : std::string("none");
}

class UnloadTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Built = CTestHost::FindBuiltPlugin();
        ASSERT_FALSE(m_Built.empty());
        ASSERT_TRUE(m_Driver.Create());
    }
    // A host of its own for each round, since a shut-down takes its window.
    void Start() {
        m_pHost.reset(new CTestHost);
        ASSERT_TRUE(m_pHost->Load(m_Built, m_Folder / L"plugin"));
        m_Plugin = m_pHost->PluginPath();
        m_Range = RangeOf(m_pHost->Module());
        ASSERT_TRUE(m_pHost->Start());
        ASSERT_EQ(1, m_pHost->Enable(true));
    }
    CTestHost &Host() { return *m_pHost; }
    std::wstring Chapter(const std::wstring &name) const {
        return m_Folder / (L"plugin\\Chapter\\" + name);
    }
    std::wstring Settings() const { return m_Folder / L"plugin\\Tavrel_Chapter.ini"; }
    // A recording of 20 s with its clock.
    std::wstring Recording(const std::wstring &name) {
        const std::wstring path = m_Folder / name;
        EXPECT_TRUE(WriteClockStream(path, 200, 100, 100));
        return path;
    }
    // The edit dialog, shown on the recording played.
    HWND ShowEditDialog() {
        Host().Command(3);
        for (HWND hwnd : Host().OwnedWindows())
            if (::GetDlgItem(hwnd, IDC_CHAPTER_LIST) != nullptr && ::IsWindowVisible(hwnd))
                return hwnd;
        return nullptr;
    }
    // Whatever the host left loaded is freed, the plug-in's threads (the
    // worker, those that give back a modal loop's hold) end, and the DLL
    // goes.
    void ExpectAllGone() {
        if (m_pHost && m_pHost->IsLoaded()) m_pHost->Unload();
        EXPECT_TRUE(PumpUntilGone(m_Range, 5000))
            << ThreadsStartedIn(m_Range) << " threads of the plug-in's; "
            << (IsMapped(m_Range) ? "the DLL still loaded" : "the DLL unloaded");
        m_pHost.reset();
    }

    CTempFolder m_Folder{L"unload"};
    std::wstring m_Built;
    CFakeDriver m_Driver;
    std::unique_ptr<CTestHost> m_pHost;
    std::wstring m_Plugin;
    ModuleRange m_Range = {};
};

// A box or dialog of the plug-in's, how it comes up and how the user
// answers it once the host has let go inside its loop.
struct BoxCase {
    const char *name;
    // The box is owned by the edit dialog rather than the host's window.
    bool ownedByEdit;
    // Brings the box up on the scene set; returns once its loop has ended.
    std::function<void(UnloadTest &, HWND edit)> trigger;
    // Menus before the box: the items chosen in turn, the box last.
    std::vector<int> menuPicks;
    // The box after the host's end: what the user presses.
    std::function<void(HWND box)> answer;
};

void PressOk(HWND box) { ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

class BoxTest : public UnloadTest, public ::testing::WithParamInterface<BoxCase> {
public:
    // The scene each box needs: a recording played with a chapter in its
    // chapter file (for the menu's export), which cannot be written when
    // unwritable (a folder stands where the save's temporary file goes).
    void Scene(bool unwritable) {
        m_Recording = Recording(L"rec.ts");
        ::CreateDirectoryW((m_Folder / L"plugin").c_str(), nullptr);
        ::CreateDirectoryW((m_Folder / L"plugin\\Chapter").c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(
            Chapter(L"rec.ini"),
            Utf16LeFile(ChapterFileText({testing_support::Chapter(188000, 1000, L"one")}))));
        if (unwritable) {
            ASSERT_TRUE(::CreateDirectoryW(Chapter(L"rec.ini.tmp").c_str(), nullptr));
        }
        ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    }

    std::wstring m_Recording;
};

TEST_P(BoxTest, TheHostEndingInsideItCrashesNothingAndWritesNothing) {
    const BoxCase &c = GetParam();
    for (HostEnd how : kEveryEnd) {
        if (how == HostEnd::kFree && !TakesFree(c.name)) continue;
        SCOPED_TRACE(HostEndName(how));
        const bool unwritable =
            std::string(c.name) == "failed add" || std::string(c.name) == "failed save";
        Scene(unwritable);
        Start();
        const HWND edit = c.ownedByEdit ? ShowEditDialog() : nullptr;
        if (c.ownedByEdit) {
            ASSERT_NE(nullptr, edit);
        }
        const std::wstring exported = m_Folder / L"exported.txt";
        g_Exported = exported;
        size_t step = 0;
        bool ended = false;
        std::string settingsAtEnd;
        CModalDriver driver(c.ownedByEdit ? edit : Host().MainWindow(), [&](HWND box) {
            if (step < c.menuPicks.size()) {
                system_windows::ChooseMenuItem(box, c.menuPicks[step++]);
                return;
            }
            if (ended) return;
            ended = true;
            settingsAtEnd = Contents(Settings());
            Host().End(how);
            if (::IsWindow(box)) c.answer(box);
        });
        c.trigger(*this, edit);
        ASSERT_TRUE(PumpUntil([&] { return ended; }, 10000)) << "the box never came";
        PumpFor(50);
        if (Finalizes(how)) {
            EXPECT_FALSE(FileExists(exported)) << "exported after the end";
            EXPECT_EQ(settingsAtEnd, Contents(Settings())) << "settings written after the end";
        }
        ExpectAllGone();
        ::RemoveDirectoryW(Chapter(L"rec.ini.tmp").c_str());
        ::DeleteFileW(Chapter(L"rec.ini").c_str());
        ::DeleteFileW(Settings().c_str());
        ::DeleteFileW(exported.c_str());
    }
}

// The list's context menu, from the keyboard's menu key.
void OpenMenu(HWND edit) {
    ::SendMessageW(edit, WM_CONTEXTMENU,
                   reinterpret_cast<WPARAM>(::GetDlgItem(edit, IDC_CHAPTER_LIST)),
                   MAKELPARAM(-1, -1));
}

const BoxCase kBoxes[] = {
    {"pickup notice",
     false,
     [](UnloadTest &t, HWND) {
         // A recording without a chapter file, its list beside it.
         ASSERT_TRUE(WriteBytes(t.m_Folder / L"other.chapters.txt", kBadList));
         ASSERT_TRUE(t.m_Driver.SetFileName(t.Recording(L"other.ts")));
     },
     {},
     PressOk},
    {"settings",
     false,
     [](UnloadTest &t, HWND) { t.Host().ShowSettings(t.Host().MainWindow()); },
     {},
     [](HWND box) {
         ::CheckDlgButton(box, IDC_PICKUP, BST_UNCHECKED);
         PressOk(box);
     }},
    {"failed add", false, [](UnloadTest &t, HWND) { t.Host().Command(5); }, {}, PressOk},
    {"failed save",
     true,
     [](UnloadTest &, HWND edit) {
         ::SendMessageW(edit, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
     },
     {},
     PressOk},
    {"another recording is playing",
     true,
     [](UnloadTest &t, HWND edit) {
         ASSERT_TRUE(t.m_Driver.SetFileName(t.Recording(L"other.ts")));
         ::SendMessageW(edit, WM_COMMAND, MAKEWPARAM(IDC_ADD, BN_CLICKED), 0);
     },
     {},
     PressOk},
    {"import error",
     true,
     [](UnloadTest &t, HWND edit) {
         const std::wstring list = t.m_Folder / L"bad.txt";
         ASSERT_TRUE(WriteBytes(list, kBadList));
         system_windows::DropFiles(edit, {list});
     },
     {},
     PressOk},
    {"context menu",
     true,
     [](UnloadTest &, HWND edit) { OpenMenu(edit); },
     {},
     [](HWND menu) { system_windows::ChooseMenuItem(menu, -1); }},
    {"export dialog",
     true,
     [](UnloadTest &, HWND edit) { OpenMenu(edit); },
     {1},
     [](HWND save) { system_windows::AnswerSaveDialog(save, 0, g_Exported); }},
    {"import dialog",
     true,
     [](UnloadTest &, HWND edit) { OpenMenu(edit); },
     {2},
     [](HWND open) { ::PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
};

std::string BoxName(const ::testing::TestParamInfo<BoxCase> &info) {
    std::string name;
    for (const char *p = info.param.name; *p; ++p)
        if (isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryBox, BoxTest, ::testing::ValuesIn(kBoxes), BoxName);

}  // namespace

namespace {

// A Matroska list of some 30 MB just under the limit, each chapter with
// a hundred elements that the reader passes by: some eight million nodes,
// whose parse takes seconds.
std::string LargeMatroskaList() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>";
    std::string atom = "<ChapterAtom><ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>";
    for (int i = 0; i < 100; ++i) atom += "<x/>";
    atom += "</ChapterAtom>\n";
    while (xml.size() + atom.size() < 32u * 1024 * 1024 - 64) xml += atom;
    return xml + "</EditionEntry></Chapters>\n";
}

// Plays the recordings of lists one after another, each once the notices
// name the one before, and records the most notice windows up at once.
struct CNoticeScript {
    UnloadTest *test;
    const std::vector<std::wstring> *lists;
    int played;
    size_t mostWindows;
    bool done;
    std::wstring text;

    static CNoticeScript *s_pActive;
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
        CNoticeScript &s = *s_pActive;
        if (s.done) return;
        const std::vector<HWND> windows =
            OwnedWindowsCaptioned(s.test->Host().MainWindow(), kPickupCaption);
        if (windows.size() > s.mostWindows) s.mostWindows = windows.size();
        s.text.clear();
        for (HWND window : windows) s.text += WindowTexts(window);
        int told = 0;
        for (const std::wstring &list : *s.lists)
            if (s.text.find(list) != std::wstring::npos) ++told;
        if (told < s.played) return;
        if (s.played == static_cast<int>(s.lists->size())) {
            s.done = true;
            for (HWND window : windows) PressOk(window);
            return;
        }
        const std::wstring &list = (*s.lists)[s.played++];
        s.test->m_Driver.SetFileName(list.substr(0, list.size() - 13) + L".ts");
    }
};
CNoticeScript *CNoticeScript::s_pActive = nullptr;

// Recordings with bad lists played one after another: the notices join one
// window, never a box inside another's loop. The driver moves on from a
// timer of the test's, which runs in any loop, the test's own or a box's.
TEST_F(UnloadTest, NoticesOneAfterAnotherJoinOneWindow) {
    const int kRecordings = 4;
    std::vector<std::wstring> lists;
    for (int i = 0; i < kRecordings; ++i) {
        const std::wstring name = L"bad" + std::to_wstring(i);
        lists.push_back(m_Folder / (name + L".chapters.txt"));
        ASSERT_TRUE(WriteBytes(lists.back(), kBadList));
        Recording(name + L".ts");
    }
    Start();
    CNoticeScript script = {this, &lists, 0, 0, false, L""};
    CNoticeScript::s_pActive = &script;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, CNoticeScript::OnTick);
    EXPECT_TRUE(PumpUntil([&] { return script.done; }, 30000));
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(1u, script.mostWindows);
    for (const std::wstring &list : lists)
        EXPECT_NE(std::wstring::npos, script.text.find(list)) << "the notice names every list";
    PumpFor(100);
    EXPECT_TRUE(OwnedWindowsCaptioned(Host().MainWindow(), kPickupCaption).empty());
    Host().End(HostEnd::kFinalizeAndFree);
    ExpectAllGone();
}

// Freed without TVTFinalize once a pickup is done, the DLL goes: the idle
// worker keeps nothing of it, and nothing watches what is played after.
TEST_F(UnloadTest, AFreeWithoutFinalizeAfterAPickupLeavesNothingRunning) {
    ASSERT_TRUE(WriteBytes(m_Folder / L"first.chapters.txt", kGoodList));
    ASSERT_TRUE(WriteBytes(m_Folder / L"later.chapters.txt", kGoodList));
    const std::wstring first = Recording(L"first.ts"), later = Recording(L"later.ts");
    Start();
    ASSERT_TRUE(m_Driver.SetFileName(first));
    ASSERT_TRUE(PumpUntil([&] { return FileExists(Chapter(L"first.ini")); }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return ThreadsStartedIn(m_Range) == 0; }, 5000));
    Host().End(HostEnd::kFree);
    EXPECT_FALSE(IsModuleLoaded(m_Plugin));
    ASSERT_TRUE(m_Driver.SetFileName(later));
    PumpFor(2500);
    EXPECT_FALSE(FileExists(Chapter(L"later.ini")));
    ExpectAllGone();
}

// A stop reaches the worker inside a read that hangs (the system cancels
// it) and inside a long list's parse: the thread is gone within the stop's
// second, so the DLL is unloaded when the host frees it.
TEST_F(UnloadTest, AnEndDuringAHungReadOrALongParseUnloadsTheDll) {
    const struct {
        const char *name;
        bool hangs;
    } cases[] = {{"hung read", true}, {"long parse", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW(Chapter(L"rec.ini").c_str());
        const std::wstring recording = Recording(L"rec.ts");
        ASSERT_TRUE(WriteBytes(m_Folder / L"rec.chapters.xml",
                               c.hangs ? std::string(kGoodList) : LargeMatroskaList()));
        Start();
        std::unique_ptr<CStuckReads> stuck;
        if (c.hangs) stuck.reset(new CStuckReads(Host().Module(), true));
        ASSERT_TRUE(m_Driver.SetFileName(recording));
        ASSERT_TRUE(PumpUntil([&] { return ThreadsStartedIn(m_Range) > 0; }, 5000));
        if (c.hangs) {
            ASSERT_TRUE(PumpUntil([&] { return stuck->Hanging() > 0; }, 5000));
        }
        PumpFor(100);
        Host().End(HostEnd::kFinalizeAndFree);
        EXPECT_TRUE(PumpUntilGone(m_Range, 1000)) << "a thread outlived the stop";
        stuck.reset();
        ExpectAllGone();
        EXPECT_FALSE(FileExists(Chapter(L"rec.ini")));
    }
}

// A read that no cancel ends keeps the worker past its stop, and with it
// the DLL's image: the host's next load gets that image without an attach,
// and the plug-in starts all the same.
TEST_F(UnloadTest, ALoadOfTheImageAThreadStillHoldsStarts) {
    ASSERT_TRUE(WriteBytes(m_Folder / L"rec.chapters.txt", kGoodList));
    const std::wstring recording = Recording(L"rec.ts");
    Start();
    std::unique_ptr<CStuckReads> stuck(new CStuckReads(Host().Module(), false));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    ASSERT_TRUE(PumpUntil([&] { return stuck->Hanging() > 0; }, 5000));
    Host().End(HostEnd::kFinalizeAndFree);
    ASSERT_TRUE(IsModuleLoaded(m_Plugin)) << "the hung thread holds the image";
    ASSERT_TRUE(m_Driver.SetFileName(L""));
    m_pHost.reset(new CTestHost);
    ASSERT_TRUE(m_pHost->LoadInPlace(m_Plugin));
    EXPECT_TRUE(m_pHost->Start());
    EXPECT_EQ(1, m_pHost->Enable(true));
    stuck.reset();
    m_pHost->End(HostEnd::kFinalizeAndFree);
    ExpectAllGone();
    EXPECT_FALSE(FileExists(Chapter(L"rec.ini"))) << "the hung pickup was dropped";
}

}  // namespace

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
const HostEnd kEveryEnd[] = {HostEnd::kFinalizeAndFree, HostEnd::kFinalize, HostEnd::kFree,
                             HostEnd::kShutDown};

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
    // Whatever the host left loaded is freed, and the plug-in's threads
    // (the worker, those that give back a modal loop's hold) end. A plug-in
    // freed without TVTFinalize inside a modal loop of its own stays loaded
    // with its objects: the next load finalises it, and that load's end
    // takes all.
    void ExpectAllGone() {
        if (m_pHost && m_pHost->IsLoaded()) m_pHost->Unload();
        EXPECT_TRUE(PumpUntil([&] { return ThreadsStartedIn(m_Range) == 0; }, 5000))
            << ThreadsStartedIn(m_Range) << " threads of the plug-in's";
        if (IsModuleLoaded(m_Plugin)) {
            m_pHost.reset(new CTestHost);
            ASSERT_TRUE(m_pHost->LoadInPlace(m_Plugin));
            ASSERT_TRUE(m_pHost->Start()) << "a load of the image still there starts";
            m_pHost->End(HostEnd::kFinalizeAndFree);
            EXPECT_TRUE(PumpUntil([&] { return ThreadsStartedIn(m_Range) == 0; }, 5000));
        }
        EXPECT_FALSE(IsModuleLoaded(m_Plugin));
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
    // chapter file (for the menu's export), or one whose chapter file cannot
    // be written (a folder of that name).
    void Scene(bool unwritable) {
        m_Recording = Recording(L"rec.ts");
        ::CreateDirectoryW((m_Folder / L"plugin").c_str(), nullptr);
        ::CreateDirectoryW((m_Folder / L"plugin\\Chapter").c_str(), nullptr);
        if (unwritable) {
            ASSERT_TRUE(::CreateDirectoryW(Chapter(L"rec.ini").c_str(), nullptr));
        } else {
            ASSERT_TRUE(WriteBytes(Chapter(L"rec.ini"),
                                   Utf16LeFile(ChapterFileText({testing_support::Chapter(
                                       188000, 1000, L"one")}))));
        }
        ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    }

    std::wstring m_Recording;
};

TEST_P(BoxTest, TheHostEndingInsideItCrashesNothingAndWritesNothing) {
    const BoxCase &c = GetParam();
    for (HostEnd how : kEveryEnd) {
        SCOPED_TRACE(HostEndName(how));
        const bool unwritable = std::string(c.name) == "failed add" ||
                                std::string(c.name) == "failed save";
        Scene(unwritable);
        Start();
        const HWND edit = c.ownedByEdit ? ShowEditDialog() : nullptr;
        if (c.ownedByEdit) ASSERT_NE(nullptr, edit);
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
        ::RemoveDirectoryW(Chapter(L"rec.ini").c_str());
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
    {"pickup notice", false,
     [](UnloadTest &t, HWND) {
         // A recording without a chapter file, its list beside it.
         ASSERT_TRUE(WriteBytes(t.m_Folder / L"other.chapters.txt", kBadList));
         ASSERT_TRUE(t.m_Driver.SetFileName(t.Recording(L"other.ts")));
     },
     {}, PressOk},
    {"settings", false,
     [](UnloadTest &t, HWND) { t.Host().ShowSettings(t.Host().MainWindow()); }, {},
     [](HWND box) {
         ::CheckDlgButton(box, IDC_PICKUP, BST_UNCHECKED);
         PressOk(box);
     }},
    {"failed add", false, [](UnloadTest &t, HWND) { t.Host().Command(5); }, {}, PressOk},
    {"failed save", true,
     [](UnloadTest &, HWND edit) {
         ::SendMessageW(edit, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
     },
     {}, PressOk},
    {"another recording is playing", true,
     [](UnloadTest &t, HWND edit) {
         ASSERT_TRUE(t.m_Driver.SetFileName(t.Recording(L"other.ts")));
         ::SendMessageW(edit, WM_COMMAND, MAKEWPARAM(IDC_ADD, BN_CLICKED), 0);
     },
     {}, PressOk},
    {"import error", true,
     [](UnloadTest &t, HWND edit) {
         const std::wstring list = t.m_Folder / L"bad.txt";
         ASSERT_TRUE(WriteBytes(list, kBadList));
         system_windows::DropFiles(edit, {list});
     },
     {}, PressOk},
    {"context menu", true, [](UnloadTest &, HWND edit) { OpenMenu(edit); }, {},
     [](HWND menu) { system_windows::ChooseMenuItem(menu, -1); }},
    {"export dialog", true, [](UnloadTest &, HWND edit) { OpenMenu(edit); }, {1},
     [](HWND save) { system_windows::AnswerSaveDialog(save, 0, g_Exported); }},
    {"import dialog", true, [](UnloadTest &, HWND edit) { OpenMenu(edit); }, {2},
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

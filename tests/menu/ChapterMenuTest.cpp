// The chapter lists' context menu in both dialogs, through the real windows:
// how it opens, its items, the copy to the clipboard, and the export, with a
// stand-in for the file choice except in the test that drives the system's
// save dialog itself.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "chapter/ChapterExport.h"
#include "dialogs/ChapterMenu.h"
#include "dialogs/DialogFixture.h"
#include "support/KeyInput.h"
#include "support/MenuCatcher.h"
#include "support/MessageBoxCatcher.h"
#include "testhost/SystemWindows.h"
#include "win/Resource.h"

using namespace dialog_driver;
using testing_support::Chapter;
using testing_support::CMenuCatcher;
using testing_support::CMessageBoxCatcher;
using testing_support::FileExists;
using testing_support::PumpMessages;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

const WCHAR kCopyText[] = L"チャプターをコピー";
const WCHAR kExportText[] = L"エクスポート...";
const WCHAR kImportText[] = L"インポート...";
const WCHAR kExportFailed[] = L"チャプターをエクスポートできませんでした。\r\n";

// Answers the file choice as the test says and records what it was asked.
class CStubChooser : public CExportFileChooser {
public:
    bool Choose(HWND hOwner, const std::wstring &folder, const std::wstring &name,
                std::wstring &path, ExportFormat &format) override {
        ++m_Calls;
        m_Owner = hOwner;
        m_Folder = folder;
        m_Name = name;
        if (m_Path.empty()) return false;
        path = m_Path;
        format = m_Format;
        return true;
    }
    bool ChooseList(HWND hOwner, const std::wstring &folder, std::wstring &path) override {
        ++m_ListCalls;
        m_Owner = hOwner;
        m_Folder = folder;
        if (m_ListPath.empty()) return false;
        path = m_ListPath;
        return true;
    }

    int m_Calls = 0;
    HWND m_Owner = nullptr;
    std::wstring m_Folder, m_Name;
    // Empty: the user cancels.
    std::wstring m_Path;
    ExportFormat m_Format = ExportFormat::kOgm;
    int m_ListCalls = 0;
    // Empty: the user cancels the open dialog.
    std::wstring m_ListPath;
};

// Out of time order in list (position) order.
std::vector<CChapterInfo> Chapters() {
    return {Chapter(1000, 5000, L"後半 \xD83D\xDE00"), Chapter(2000, 1000, L"前半 a=b;c"),
            Chapter(3000, 9000, L"<終わり>")};
}

class ChapterMenuTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        CChapterMenu::s_pFileChooser = &m_Chooser;
    }
    void TearDown() override {
        CChapterMenu::s_pFileChooser = nullptr;
        testing_support::ReleaseModifiers();
        DialogTest::TearDown();
        // Clipboard data that this program still owns when it ends is handed
        // over by Wine while the next test program starts, and that moves the
        // next program's focus; so may the cursor left over a window.
        ClearClipboard();
        ::SetCursorPos(0, 0);
    }

    struct Dialog {
        const char *name;
        CChapterDialog &dlg;
        HWND list;
        bool imports;  // the menu has 「インポート...」
    };
    std::vector<Dialog> Dialogs() {
        return {{"edit", m_Probe.EditDlg(), EditList(), true},
                {"select", m_Probe.SelectDlg(), SelectList(), false}};
    }

    // Shows the dialog on a chapter file with these chapters.
    void ShowWith(CChapterDialog &dlg, const std::vector<CChapterInfo> &chapters) {
        CChapterData data;
        for (const CChapterInfo &chapter : chapters) data.Add(chapter);
        dlg.m_FilePath = ChapterFile();
        if (chapters.empty())
            ::DeleteFileW(ChapterFile().c_str());
        else
            ASSERT_TRUE(data.Save(ChapterFile()));
        dlg.Show();
        PumpMessages();
    }

    // The list's chapters in the format, as the export writes them.
    static std::string Exported(CChapterDialog &dlg, ExportFormat format) {
        CChapterData data;
        dlg.m_ListView.CopyChapters(data);
        return ExportChapters(data, format);
    }

    CStubChooser m_Chooser;
};

// The three ways the user opens the menu.
struct Opening {
    const char *name;
    std::function<void(HWND list)> open;
};
const Opening kOpenings[] = {
    {"right click on item 1", [](HWND list) { RightClick(list, 1); }},
    {"Shift+F10",
     [](HWND list) {
         testing_support::PostKey(VK_F10, testing_support::KEY_SHIFT, list);
         PumpMessages();
         testing_support::ReleaseModifiers();
     }},
    {"menu key",
     [](HWND list) {
         testing_support::PostKey(VK_APPS, testing_support::KEY_PLAIN, list);
         PumpMessages();
     }},
};

TEST_F(ChapterMenuTest, OpensFromTheMouseAndTheKeyboardInBothDialogs) {
    for (const Dialog &d : Dialogs()) {
        ShowWith(d.dlg, Chapters());
        for (const Opening &opening : kOpenings) {
            SCOPED_TRACE(std::string(d.name) + ", " + opening.name);
            CMenuCatcher menu(-1);
            opening.open(d.list);
            ASSERT_EQ(1, menu.Count());
            ASSERT_EQ(d.imports ? 3u : 2u, menu.Items().size());
            EXPECT_EQ(kCopyText, menu.Items()[0].text);
            EXPECT_TRUE(menu.Items()[0].enabled);
            EXPECT_EQ(kExportText, menu.Items()[1].text);
            EXPECT_TRUE(menu.Items()[1].enabled);
            if (d.imports) {
                EXPECT_EQ(kImportText, menu.Items()[2].text);
            }
            EXPECT_EQ(0, m_Chooser.m_Calls);
            EXPECT_TRUE(::IsWindowVisible(::GetParent(d.list)));
        }
        d.dlg.Hide();
    }
}

TEST_F(ChapterMenuTest, OpensWhereTheClickWasOrBelowTheSelectedItem) {
    ShowWith(m_Probe.SelectDlg(), Chapters());
    const HWND list = SelectList();
    {
        CMenuCatcher menu(-1);
        RightClick(list, 2);
        ASSERT_EQ(1, menu.Count());
        const POINT click = RightClickPoint(list, 2);
        EXPECT_EQ(click.x, menu.Corner().x);
        EXPECT_EQ(click.y, menu.Corner().y);
    }
    EXPECT_EQ(2, SelectedItem(list)) << "the right click selects the item under it";
    Select(list, 1);
    RECT item = {};
    item.left = LVIR_BOUNDS;
    ASSERT_TRUE(::SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)));
    POINT below = {item.left, item.bottom};
    ::ClientToScreen(list, &below);
    CMenuCatcher menu(-1);
    kOpenings[2].open(list);
    ASSERT_EQ(1, menu.Count());
    EXPECT_EQ(below.x, menu.Corner().x);
    EXPECT_EQ(below.y, menu.Corner().y);
}

// While the menu is up, the keys are the menu's: pressed as the user presses
// them (to the focused list, through the thread's queue), Escape closes the
// menu alone, the arrows move in the menu and not in the list, and Enter
// chooses the item they reached, or closes the menu when none is. The
// dialog stays, with the chapter just added and not saved.
TEST_F(ChapterMenuTest, KeysWhileTheMenuIsUpAreTheMenus) {
    enum Chosen { kNothing, kCopied, kExportAsked };
    struct KeyRow {
        const char *what;
        std::vector<WPARAM> keys;
        Chosen chosen;
    } const rows[] = {
        {"Escape", {VK_ESCAPE}, kNothing},
        {"Enter with no item reached", {VK_RETURN}, kNothing},
        {"Down, Enter", {VK_DOWN, VK_RETURN}, kCopied},
        {"Down, Down, Enter", {VK_DOWN, VK_DOWN, VK_RETURN}, kExportAsked},
        {"Down, Down, Up, Enter", {VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}, kCopied},
        {"Down, Escape", {VK_DOWN, VK_ESCAPE}, kNothing},
    };
    for (const Dialog &d : Dialogs()) {
        ShowWith(d.dlg, Chapters());
        d.dlg.AddPlayingPoint(Chapter(2500, 7000, L"未保存"));
        PumpMessages();
        const std::vector<Row> before = Rows(d.list);
        ASSERT_EQ(d.imports ? 4u : 3u, before.size()) << "the edit dialog took the chapter";
        for (const KeyRow &row : rows) {
            SCOPED_TRACE(std::string(d.name) + ", " + row.what);
            m_Chooser = CStubChooser();
            SetClipboardText(L"before");
            Select(d.list, 1);
            ::SetFocus(d.list);
            {
                CMenuCatcher menu(row.keys);
                RightClick(d.list, 1);
                PumpMessages();
                ASSERT_EQ(1, menu.Count());
                EXPECT_EQ(d.list, menu.FocusWhileUp()) << "the keys went to the focused list";
            }
            EXPECT_EQ(nullptr, system_windows::FindPopupMenu());
            EXPECT_TRUE(::IsWindowVisible(::GetParent(d.list)));
            EXPECT_EQ(row.chosen == kCopied, ClipboardText() != L"before");
            EXPECT_EQ(row.chosen == kExportAsked ? 1 : 0, m_Chooser.m_Calls);
            EXPECT_EQ(1, SelectedItem(d.list)) << "the arrows did not move in the list";
            const std::vector<Row> after = Rows(d.list);
            ASSERT_EQ(before.size(), after.size());
            for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].title, after[i].title);
        }
        d.dlg.Hide();
    }
}

// A key whose press closes the menu is the menu's until it comes up again:
// F10 closes the menu on its way down, and its way up reaching the list
// would put the dialog in its system menu's keyboard mode, with nothing on
// screen and every key after it lost there (after a menu opened by
// Shift+F10 the system still counts that F10 as pressed). The keys after it
// are the list's again.
TEST_F(ChapterMenuTest, AKeyThatClosesTheMenuEndsWithIt) {
    using testing_support::KEY_PLAIN;
    using testing_support::KEY_SHIFT;
    using testing_support::KeyPress;
    struct Row {
        const char *what;
        int opening;  // into kOpenings
        std::vector<KeyPress> keys;
    } const rows[] = {
        {"Shift+F10, then F10", 1, {{VK_F10, KEY_PLAIN}}},
        {"Shift+F10 pressed twice", 1, {{VK_F10, KEY_SHIFT}}},
        {"Shift+F10, then Escape", 1, {{VK_ESCAPE, KEY_PLAIN}}},
        {"right click, then F10", 0, {{VK_F10, KEY_PLAIN}}},
        {"right click, then Shift+F10", 0, {{VK_F10, KEY_SHIFT}}},
        {"menu key, then F10", 2, {{VK_F10, KEY_PLAIN}}},
    };
    for (const Dialog &d : Dialogs()) {
        ShowWith(d.dlg, Chapters());
        d.dlg.AddPlayingPoint(Chapter(2500, 7000, L"未保存"));
        PumpMessages();
        const size_t count = Rows(d.list).size();
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(d.name) + ", " + row.what);
            Select(d.list, 0);
            ::SetFocus(d.list);
            {
                CMenuCatcher menu(row.keys);
                kOpenings[row.opening].open(d.list);
                PumpMessages();
                testing_support::ReleaseModifiers();
                ASSERT_EQ(1, menu.Count());
                EXPECT_FALSE(menu.SawMenuModeWithoutMenu()) << "the dialog was left in menu mode";
            }
            const int selected = SelectedItem(d.list);
            testing_support::PostKey(VK_DOWN);
            PumpMessages();
            EXPECT_EQ(selected + 1, SelectedItem(d.list))
                << "Down after the menu moved in the list";
            EXPECT_TRUE(::IsWindowVisible(::GetParent(d.list)));
            EXPECT_EQ(count, Rows(d.list).size());
        }
        d.dlg.Hide();
    }
}

// A dialog that the host hides while its menu is up takes the menu with it:
// nothing chosen there afterwards acts on a dialog no longer on screen (an
// import into the hidden edit dialog's list would be lost at its next show).
TEST_F(ChapterMenuTest, TheMenuGoesWithItsDialog) {
    m_Chooser.m_Path = m_Folder / L"out.txt";
    const std::wstring list = m_Folder / L"list.txt";
    ASSERT_TRUE(WriteBytes(list, u8"CHAPTER01=00:00:05.000\r\nCHAPTER01NAME=前半\r\n"));
    m_Chooser.m_ListPath = list;
    struct Way {
        const char *what;
        std::function<void(CChapterDialog &)> hide;
    } const ways[] = {
        {"the host's command hides it", [](CChapterDialog &dlg) { dlg.Hide(); }},
        {"the driver changed (event 4)",
         [this](CChapterDialog &) {
             CTavrelChapter::EventCallback(TVTest::EVENT_DRIVERCHANGE, 0, 0, &m_Owner);
         }},
    };
    for (const Dialog &d : Dialogs()) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(d.name) + ", " + way.what);
            ShowWith(d.dlg, Chapters());
            m_Chooser.m_Calls = m_Chooser.m_ListCalls = 0;
            CMessageBoxCatcher boxes({EditDlg(), SelectDlg()});
            // The last item: the edit dialog's import, the select dialog's export.
            CMenuCatcher menu([&] { way.hide(d.dlg); }, d.imports ? 2 : 1);
            RightClick(d.list, 0);
            PumpMessages();
            ASSERT_TRUE(m_Probe.FinishJobs());
            ASSERT_EQ(1, menu.Count());
            EXPECT_FALSE(::IsWindowVisible(::GetParent(d.list)));
            EXPECT_EQ(nullptr, system_windows::FindPopupMenu());
            EXPECT_EQ(0, m_Chooser.m_Calls);
            EXPECT_EQ(0, m_Chooser.m_ListCalls);
            EXPECT_FALSE(FileExists(m_Chooser.m_Path));
            EXPECT_EQ(0, boxes.Count()) << boxes.Text();
        }
    }
}

// An empty list has nothing to copy or export, but may take an import.
TEST_F(ChapterMenuTest, AnEmptyListDisablesCopyAndExport) {
    SetClipboardText(L"before");
    for (const Dialog &d : Dialogs()) {
        ShowWith(d.dlg, {});
        for (int pick = 0; pick < 2; ++pick) {
            SCOPED_TRACE(std::string(d.name) + ", item " + std::to_string(pick));
            CMenuCatcher menu(pick);
            RightClick(d.list, -1);
            ASSERT_EQ(1, menu.Count());
            ASSERT_EQ(d.imports ? 3u : 2u, menu.Items().size());
            EXPECT_FALSE(menu.Items()[0].enabled);
            EXPECT_FALSE(menu.Items()[1].enabled);
            if (d.imports) {
                EXPECT_TRUE(menu.Items()[2].enabled);
            }
        }
        d.dlg.Hide();
    }
    EXPECT_EQ(0, m_Chooser.m_Calls);
    EXPECT_EQ(L"before", ClipboardText());
}

// The dialog's client area and a button, at their middles: neither is the
// list, so neither has its menu.
// Windows sends WM_CONTEXTMENU from the keyboard when the menu key comes up,
// after the menu that its way down opened: that one opens nothing, the next
// does, and so does one after any other key.
TEST_F(ChapterMenuTest, TheMenuKeyOpensOneMenuPerPress) {
    ShowWith(m_Probe.SelectDlg(), Chapters());
    const HWND list = SelectList();
    auto keyboardMenu = [list]() {
        ::SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
        PumpMessages();
    };
    struct Case {
        const char *what;
        std::function<void()> between;
        int menus;
    } const cases[] = {
        {"the key's own WM_CONTEXTMENU", [] {}, 1},
        {"after another key",
         [list] {
             testing_support::PostKey(VK_END, testing_support::KEY_PLAIN, list);
             PumpMessages();
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CMenuCatcher menu(-1);
        kOpenings[2].open(list);
        c.between();
        keyboardMenu();
        EXPECT_EQ(c.menus, menu.Count());
    }
    CMenuCatcher menu(-1);
    keyboardMenu();
    EXPECT_EQ(1, menu.Count()) << "a WM_CONTEXTMENU from the keyboard with no menu key before it";
}

TEST_F(ChapterMenuTest, OnlyTheListHasTheMenu) {
    ShowWith(m_Probe.EditDlg(), Chapters());
    const HWND windows[] = {EditDlg(), ::GetDlgItem(EditDlg(), IDC_ADD)};
    for (const HWND hwnd : windows) {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        POINT pt = {rc.right / 2, rc.bottom / 2};
        ::ClientToScreen(hwnd, &pt);
        CMenuCatcher menu(-1);
        ::SendMessageW(EditDlg(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                       MAKELPARAM(pt.x, pt.y));
        PumpMessages();
        EXPECT_EQ(0, menu.Count()) << (hwnd == EditDlg() ? "dialog" : "button");
    }
}

TEST_F(ChapterMenuTest, CopyPutsTheListAsTextOnTheClipboard) {
    for (const Dialog &d : Dialogs()) {
        SCOPED_TRACE(d.name);
        ShowWith(d.dlg, Chapters());
        SetClipboardText(L"before");
        CMenuCatcher menu(0);
        RightClick(d.list, 0);
        ASSERT_EQ(1, menu.Count());
        EXPECT_EQ(
            L"00:00:01.000\t前半 a=b;c\r\n00:00:05.000\t後半 "
            L"\xD83D\xDE00\r\n00:00:09.000\t<終わり>\r\n",
            ClipboardText());
        d.dlg.Hide();
    }
}

// Keeps the clipboard open on a thread of its own until told to let it go.
struct CClipboardHolder {
    HANDLE opened, release;

    static DWORD WINAPI Hold(void *p) {
        const CClipboardHolder *pHolder = static_cast<const CClipboardHolder *>(p);
        const BOOL open = ::OpenClipboard(nullptr);
        ::SetEvent(pHolder->opened);
        ::WaitForSingleObject(pHolder->release, 10000);
        if (open) ::CloseClipboard();
        return 0;
    }
};

// Someone else has the clipboard open (here a thread of the test's own, as
// another program would): the copy says so and leaves the
// dialog as it was.
TEST_F(ChapterMenuTest, ACopyThatCannotHaveTheClipboardSaysSo) {
    ShowWith(m_Probe.EditDlg(), Chapters());
    win::unique_handle opened(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    win::unique_handle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CClipboardHolder holder = {opened.get(), release.get()};
    win::unique_handle thread(
        ::CreateThread(nullptr, 0, CClipboardHolder::Hold, &holder, 0, nullptr));
    ASSERT_TRUE(thread.is_valid());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(opened.get(), 10000));

    CMessageBoxCatcher box({EditDlg()});
    {
        CMenuCatcher menu(0);
        RightClick(EditList(), 0);
        ASSERT_EQ(1, menu.Count());
    }
    ::SetEvent(release.get());
    ::WaitForSingleObject(thread.get(), 10000);
    EXPECT_EQ(1, box.Count());
    EXPECT_EQ(L"チャプターの編集", box.Caption());
    EXPECT_EQ(L"チャプターをクリップボードにコピーできませんでした。", box.Text());
    EXPECT_TRUE(::IsWindowVisible(EditDlg()));
    EXPECT_EQ(3, ItemCount(EditList()));
}

TEST_F(ChapterMenuTest, CopyAndExportTakeTheEditDialogsUnsavedChanges) {
    ShowWith(m_Probe.EditDlg(), Chapters());
    std::string saved;
    ASSERT_TRUE(ReadBytes(ChapterFile(), saved));
    Select(EditList(), 2);
    SetText(EditDlg(), IDC_TITLE, L"新しい題");
    Click(EditDlg(), IDC_SET);
    Select(EditList(), 0);
    Click(EditDlg(), IDC_DELETE);
    ASSERT_EQ(2, ItemCount(EditList()));

    {
        CMenuCatcher menu(0);
        RightClick(EditList(), 0);
    }
    EXPECT_EQ(L"00:00:01.000\t前半 a=b;c\r\n00:00:09.000\t新しい題\r\n", ClipboardText());

    m_Chooser.m_Path = m_Folder / L"unsaved.xml";
    m_Chooser.m_Format = ExportFormat::kMatroska;
    {
        CMenuCatcher menu(1);
        RightClick(EditList(), 0);
    }
    std::string bytes;
    ASSERT_TRUE(ReadBytes(m_Chooser.m_Path, bytes));
    EXPECT_EQ(Exported(m_Probe.EditDlg(), ExportFormat::kMatroska), bytes);
    EXPECT_NE(std::string::npos, bytes.find(u8"<ChapterString>新しい題</ChapterString>"));
    std::string now;
    ASSERT_TRUE(ReadBytes(ChapterFile(), now));
    EXPECT_EQ(saved, now) << "the chapter file is not saved by an export";
    EXPECT_EQ(2, ItemCount(EditList()));
}

TEST_F(ChapterMenuTest, ExportWritesTheChosenFormatFromBothDialogs) {
    const ExportFormat formats[] = {ExportFormat::kOgm, ExportFormat::kFfMetadata,
                                    ExportFormat::kMatroska};
    for (const Dialog &d : Dialogs()) {
        ShowWith(d.dlg, Chapters());
        for (const ExportFormat format : formats) {
            SCOPED_TRACE(std::string(d.name) + ", format " +
                         std::to_string(static_cast<int>(format)));
            m_Chooser = CStubChooser();
            m_Chooser.m_Path = m_Folder / L"\x51FA\x529B.txt";
            m_Chooser.m_Format = format;
            ASSERT_TRUE(WriteBytes(m_Chooser.m_Path, "older file"));
            CMenuCatcher menu(1);
            RightClick(d.list, 0);
            ASSERT_EQ(1, m_Chooser.m_Calls);
            EXPECT_EQ(::GetParent(d.list), m_Chooser.m_Owner);
            EXPECT_EQ(m_Folder.Path(), m_Chooser.m_Folder) << "starts in the chapter file's folder";
            EXPECT_EQ(L"rec", m_Chooser.m_Name) << "named after the recording";
            std::string bytes;
            ASSERT_TRUE(ReadBytes(m_Chooser.m_Path, bytes));
            EXPECT_EQ(Exported(d.dlg, format), bytes);
            EXPECT_FALSE(FileExists(m_Chooser.m_Path + L".tmp"));
        }
        d.dlg.Hide();
    }
}

TEST_F(ChapterMenuTest, ACancelledChoiceWritesNothing) {
    ShowWith(m_Probe.SelectDlg(), Chapters());
    CMessageBoxCatcher box({SelectDlg()});
    CMenuCatcher menu(1);
    RightClick(SelectList(), 0);
    EXPECT_EQ(1, m_Chooser.m_Calls);
    EXPECT_EQ(0, box.Count());
    EXPECT_EQ(std::vector<std::wstring>({L"rec.ini"}), [this] {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        const HANDLE find = ::FindFirstFileW((m_Folder.Path() + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (data.cFileName[0] != L'.') names.push_back(data.cFileName);
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        return names;
    }());
}

// 「インポート...」 asks for a list in the chapter file's folder and puts its
// chapters in the edit dialog's list, unsaved; a cancelled choice changes
// nothing.
TEST_F(ChapterMenuTest, ImportReadsTheChosenListIntoTheEditDialog) {
    ShowWith(m_Probe.EditDlg(), {Chapter(1000000, 10000, L"c")});
    // No transport stream: positions come from the chapters listed, through
    // (0, 0).
    const std::wstring recording = m_Folder / L"rec.mkv";
    ASSERT_TRUE(WriteBytes(recording, std::string(3000000, 'x')));
    m_Probe.EditDlg().m_Recording = recording;
    const std::wstring list = m_Folder / L"list.txt";
    ASSERT_TRUE(WriteBytes(list,
                           u8"CHAPTER01=00:00:05.000\r\nCHAPTER01NAME=前半\r\n"
                           u8"CHAPTER02=00:00:20.000\r\nCHAPTER02NAME=後半\r\n"));
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "chosen");
        m_Chooser.m_ListPath = cancel ? std::wstring() : list;
        CMenuCatcher menu(2);
        RightClick(EditList(), 0);
        PumpMessages();
        ASSERT_TRUE(m_Probe.FinishJobs());
        ASSERT_EQ(1, menu.Count());
        EXPECT_EQ(m_Folder.Path(), m_Chooser.m_Folder);
        EXPECT_EQ(EditDlg(), m_Chooser.m_Owner);
        if (cancel) {
            EXPECT_EQ(std::vector<ULONGLONG>({1000000}), Positions(EditList()));
        }
    }
    EXPECT_EQ(2, m_Chooser.m_ListCalls);
    EXPECT_EQ(std::vector<ULONGLONG>({500000, 1000000, 2000000}), Positions(EditList()));
    EXPECT_EQ(L"前半", ItemChapter(EditList(), 0)->m_Text);
    EXPECT_EQ(0, SelectedItem(EditList())) << "the first chapter of the list";
    EXPECT_EQ(1u, CChapterData::Load(ChapterFile())->GetCount()) << "unsaved";
}

TEST_F(ChapterMenuTest, AFailedExportSaysSoAndChangesNothingElse) {
    for (const Dialog &d : Dialogs()) {
        SCOPED_TRACE(d.name);
        ShowWith(d.dlg, Chapters());
        Select(d.list, 1);
        const std::vector<Row> rows = Rows(d.list);
        std::string chapterFile;
        ASSERT_TRUE(ReadBytes(ChapterFile(), chapterFile));
        m_Chooser.m_Path = m_Folder / L"kept.txt";
        ASSERT_TRUE(WriteBytes(m_Chooser.m_Path, "kept"));
        // Something that is not a file stands where the temporary file goes.
        ASSERT_TRUE(::CreateDirectoryW((m_Chooser.m_Path + L".tmp").c_str(), nullptr));

        WCHAR caption[64] = {};
        ::GetWindowTextW(::GetParent(d.list), caption, 64);
        CMessageBoxCatcher box({::GetParent(d.list)});
        {
            CMenuCatcher menu(1);
            RightClick(d.list, 1);
        }
        EXPECT_EQ(1, box.Count());
        EXPECT_EQ(caption, box.Caption());
        EXPECT_EQ(kExportFailed + m_Chooser.m_Path, box.Text());
        EXPECT_TRUE(box.OwnerVisible());

        std::string now;
        ASSERT_TRUE(ReadBytes(m_Chooser.m_Path, now));
        EXPECT_EQ("kept", now);
        ASSERT_TRUE(ReadBytes(ChapterFile(), now));
        EXPECT_EQ(chapterFile, now);
        EXPECT_TRUE(::IsWindowVisible(::GetParent(d.list)));
        EXPECT_EQ(1, SelectedItem(d.list));
        const std::vector<Row> after = Rows(d.list);
        ASSERT_EQ(rows.size(), after.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].time, after[i].time);
            EXPECT_EQ(rows[i].title, after[i].title);
        }
        ASSERT_TRUE(::RemoveDirectoryW((m_Chooser.m_Path + L".tmp").c_str()));
        d.dlg.Hide();
    }
}

}  // namespace

namespace {

// The system's save or open dialog while it is up: what it proposes, the file
// types it offers and the files that its first type shows; then it is
// answered with a file name and its save or open button.
class CSaveDialogCatcher {
public:
    CSaveDialogCatcher(HWND owner, int type, const std::wstring &answer)
        : m_Owner(owner),
          m_Type(type),
          m_Answer(answer) {
        s_pActive = this;
        m_Timer = ::SetTimer(nullptr, 0, 50, OnTimer);
    }
    virtual ~CSaveDialogCatcher() {
        ::KillTimer(nullptr, m_Timer);
        s_pActive = nullptr;
    }
    CSaveDialogCatcher(const CSaveDialogCatcher &) = delete;
    CSaveDialogCatcher &operator=(const CSaveDialogCatcher &) = delete;

    int m_Count = 0;
    std::wstring m_Name;
    std::vector<std::wstring> m_Types;
    std::vector<std::wstring> m_Listed;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        // Answered once: it may still be up at the next tick.
        if (s_pActive == nullptr || s_pActive->m_Count > 0) return;
        const HWND save = system_windows::FindSaveDialog(s_pActive->m_Owner);
        if (save == nullptr) return;
        ++s_pActive->m_Count;
        s_pActive->m_Name = system_windows::SaveDialogName(save);
        s_pActive->m_Types = system_windows::SaveDialogTypes(save);
        s_pActive->m_Listed = system_windows::FileDialogListed(save);
        system_windows::AnswerSaveDialog(save, s_pActive->m_Type, s_pActive->m_Answer);
    }

    HWND m_Owner;
    int m_Type;
    std::wstring m_Answer;
    UINT_PTR m_Timer = 0;
    static CSaveDialogCatcher *s_pActive;
};

CSaveDialogCatcher *CSaveDialogCatcher::s_pActive = nullptr;

// Wine's own save dialog, driven as the user would: it starts in the chapter
// file's folder with the recording's name and offers the three types; the
// type chosen decides the format, and a name typed without an extension gets
// the type's own.
TEST_F(ChapterMenuTest, TheSystemSaveDialog) {
    CChapterMenu::s_pFileChooser = nullptr;
    ShowWith(m_Probe.SelectDlg(), Chapters());
    const struct {
        int type;
        const wchar_t *typed, *file;
        ExportFormat format;
    } cases[] = {
        {0, L"ogm", L"ogm.txt", ExportFormat::kOgm},
        {1, L"ffmetadata", L"ffmetadata.txt", ExportFormat::kFfMetadata},
        {2, L"matroska", L"matroska.xml", ExportFormat::kMatroska},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        CSaveDialogCatcher save(SelectDlg(), c.type, c.typed);
        {
            CMenuCatcher menu(1);
            RightClick(SelectList(), 0);
        }
        ASSERT_EQ(1, save.m_Count);
        EXPECT_EQ(L"rec", save.m_Name);
        EXPECT_EQ(
            std::vector<std::wstring>({L"OGM チャプター (*.txt)", L"FFmpeg メタデータ (*.txt)",
                                       L"Matroska チャプター XML (*.xml)"}),
            save.m_Types);
        std::string bytes;
        ASSERT_TRUE(ReadBytes(m_Folder / c.file, bytes));
        EXPECT_EQ(Exported(m_Probe.SelectDlg(), c.format), bytes);
    }
}

// 「インポート...」 in Wine's own open dialog: its first file type shows
// every kind of chapter list, the pickup's *.ffmetadata among them, and
// the file chosen there is imported.
TEST_F(ChapterMenuTest, TheSystemOpenDialogShowsEveryChapterList) {
    CChapterMenu::s_pFileChooser = nullptr;
    ShowWith(m_Probe.EditDlg(), {Chapter(1000000, 10000, L"c")});
    const std::wstring recording = m_Folder / L"rec.mkv";
    ASSERT_TRUE(WriteBytes(recording, std::string(3000000, 'x')));
    m_Probe.EditDlg().m_Recording = recording;
    const char kList[] = ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=5000\ntitle=前半\n";
    for (const wchar_t *name : {L"rec.ffmetadata", L"a.ffmeta", L"b.txt", L"c.xml"})
        ASSERT_TRUE(WriteBytes(m_Folder / name, kList));
    CSaveDialogCatcher open(EditDlg(), 0, L"rec.ffmetadata");
    {
        CMenuCatcher menu(2);
        RightClick(EditList(), 0);
        PumpMessages();
        ASSERT_TRUE(m_Probe.FinishJobs());
    }
    ASSERT_EQ(1, open.m_Count);
    ASSERT_FALSE(open.m_Types.empty());
    EXPECT_EQ(L"チャプターリスト (*.txt;*.xml;*.ffmeta;*.ffmetadata)", open.m_Types[0]);
    std::vector<std::wstring> listed = open.m_Listed;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(std::vector<std::wstring>({L"a.ffmeta", L"b.txt", L"c.xml", L"rec.ffmetadata"}),
              listed)
        << "neither the chapter file nor the recording";
    EXPECT_EQ(std::vector<ULONGLONG>({500000, 1000000}), Positions(EditList()));
}

}  // namespace

// The plug-in's settings: the file beside the plug-in, read back as written
// and read as the defaults where it is damaged, and the dialog of the host's
// settings event.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/TavrelChapter.h"
#include "res/resource.h"
#include "settings/PluginSettings.h"
#include "support/BackgroundKit.h"
#include "support/PluginProbe.h"
#include "support/TestFiles.h"

using namespace testing_support;

namespace {

typedef std::vector<std::wstring> Names;

std::string Utf16File(const std::wstring &text) {
    const std::wstring marked = L"\xFEFF" + text;
    return std::string(reinterpret_cast<const char *>(marked.data()),
                       marked.size() * sizeof(wchar_t));
}

TEST(SettingsFileTest, WhatIsWrittenIsReadBack) {
    CTempFolder folder(L"settings");
    const std::wstring path = SettingsFileIn(folder.Path());
    EXPECT_EQ(folder / L"Tavrel_Chapter.ini", path);
    CPluginSettings written;
    written.m_fPickup = false;
    written.m_ListNames = {L"{name}.チャプター.txt", L"chapters.xml", L"{name}.{name}.txt"};
    ASSERT_TRUE(WriteSettings(path, written));
    CPluginSettings read = ReadSettings(path);
    EXPECT_FALSE(read.m_fPickup);
    EXPECT_EQ(written.m_ListNames, read.m_ListNames);

    written.m_fPickup = true;
    written.m_ListNames.clear();
    ASSERT_TRUE(WriteSettings(path, written));
    read = ReadSettings(path);
    EXPECT_TRUE(read.m_fPickup);
    EXPECT_EQ(Names(), read.m_ListNames) << "no names: nothing is looked for";
}

// Each value that is missing or damaged keeps its default; the others are
// read as they stand.
TEST(SettingsFileTest, AMissingOrDamagedFileGivesTheDefaults) {
    const Names defaults = CPluginSettings::DefaultListNames();
    EXPECT_EQ(Names({L"{name}.chapters.txt", L"{name}.chapter.txt", L"{name}.chapters.xml",
                     L"{name}.ffmetadata"}),
              defaults);
    const struct {
        const char *what;
        std::string bytes;
        bool pickup;
        Names names;
    } cases[] = {
        {"empty", "", true, defaults},
        {"not text", std::string("\x00\xFF\x13\x37garbage\x00[", 14), true, defaults},
        {"another section", "[Other]\r\nEnabled=0\r\n", true, defaults},
        {"off, names kept", "[Pickup]\r\nEnabled=0\r\n", false, defaults},
        {"Enabled=2", "[Pickup]\r\nEnabled=2\r\nCount=1\r\nName1=a.txt\r\n", true, {L"a.txt"}},
        {"Enabled=yes", "[Pickup]\r\nEnabled=yes\r\n", true, defaults},
        {"Count=abc", "[Pickup]\r\nEnabled=0\r\nCount=abc\r\nName1=a.txt\r\n", false, defaults},
        {"Count=-1", "[Pickup]\r\nCount=-1\r\n", true, defaults},
        {"Count over the most", "[Pickup]\r\nCount=17\r\n", true, defaults},
        {"a name missing", "[Pickup]\r\nCount=3\r\nName1=a.txt\r\nName3=c.txt\r\n", true, defaults},
        {"a folder in a name", "[Pickup]\r\nCount=1\r\nName1=..\\a.txt\r\n", true, defaults},
        {"a bad character", "[Pickup]\r\nCount=2\r\nName1=a.txt\r\nName2=b|c\r\n", true, defaults},
        {"no names", "[Pickup]\r\nCount=0\r\n", true, Names()},
    };
    CTempFolder folder(L"settings");
    const std::wstring path = folder / L"Tavrel_Chapter.ini";
    CPluginSettings missing = ReadSettings(path);
    EXPECT_TRUE(missing.m_fPickup);
    EXPECT_EQ(defaults, missing.m_ListNames);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const CPluginSettings read = ReadSettings(path);
        EXPECT_EQ(c.pickup, read.m_fPickup);
        EXPECT_EQ(c.names, read.m_ListNames);
    }
    ASSERT_TRUE(
        WriteBytes(path, Utf16File(L"[Pickup]\r\nEnabled=0\r\nCount=1\r\nName1=録画.txt\r\n")));
    EXPECT_EQ(Names({L"録画.txt"}), ReadSettings(path).m_ListNames);
}

TEST(SettingsFileTest, TheDialogsLinesBecomeNames) {
    Names names = {L"kept"};
    std::wstring bad;
    EXPECT_TRUE(SplitListNames(L"  {name}.a \r\n\r\n\t{name}.b\r\nc", names, bad));
    EXPECT_EQ(Names({L"{name}.a", L"{name}.b", L"c"}), names);
    EXPECT_EQ(L"{name}.a\r\n{name}.b\r\nc\r\n", JoinListNames(names));
    EXPECT_FALSE(SplitListNames(L"ok.txt\r\nsub\\x.txt\r\n", names, bad));
    EXPECT_EQ(L"sub\\x.txt", bad);
    EXPECT_EQ(Names({L"{name}.a", L"{name}.b", L"c"}), names) << "left as it was";
    std::wstring many;
    for (int i = 0; i < 17; ++i) many += L"n" + std::to_wstring(i) + L"\r\n";
    EXPECT_FALSE(SplitListNames(many, names, bad));
    EXPECT_TRUE(SplitListNames(L"", names, bad));
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(L"C:\\rec\\show.chapters.txt",
              ListPathFor(L"C:\\rec\\show.ts", L"{name}.chapters.txt"));
    EXPECT_EQ(L"C:\\rec.d\\show.x", ListPathFor(L"C:\\rec.d\\show", L"{name}.x"));
}

class SettingsEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Probe.SettingsFile() = m_Folder / L"Tavrel_Chapter.ini";
        m_Owner = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);
        ::DestroyWindow(m_Owner);
    }
    LRESULT Settings() {
        return CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINSETTINGS,
                                             reinterpret_cast<LPARAM>(m_Owner), 0, &m_Plugin);
    }

    CTempFolder m_Folder{L"settings"};
    HWND m_Owner = nullptr;
    CTavrelChapter m_Plugin;
    CTavrelChapterProbe m_Probe{m_Plugin};
};

TEST_F(SettingsEventTest, OkSavesTheSettingsAndAnswersTrue) {
    bool shown = false;
    CModalDriver driver(m_Owner, [&](HWND dialog) {
        shown = ::IsDlgButtonChecked(dialog, IDC_PICKUP) == BST_CHECKED;
        ::CheckDlgButton(dialog, IDC_PICKUP, BST_UNCHECKED);
        ::SetDlgItemTextW(dialog, IDC_LIST_NAMES, L"{name}.txt\r\n\r\n {name}.xml \r\n");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(TRUE, Settings());
    EXPECT_EQ(1, driver.Count());
    EXPECT_TRUE(shown) << "the defaults, with no file";
    const CPluginSettings saved = ReadSettings(m_Probe.SettingsFile());
    EXPECT_FALSE(saved.m_fPickup);
    EXPECT_EQ(Names({L"{name}.txt", L"{name}.xml"}), saved.m_ListNames);
    EXPECT_FALSE(m_Probe.Commands().Settings().m_fPickup) << "in force at once";
}

TEST_F(SettingsEventTest, CancelChangesNothingAndAnswersFalse) {
    CPluginSettings before;
    before.m_ListNames = {L"{name}.only"};
    ASSERT_TRUE(WriteSettings(m_Probe.SettingsFile(), before));
    std::wstring shownNames;
    CModalDriver driver(m_Owner, [&](HWND dialog) {
        WCHAR text[256] = {};
        ::GetDlgItemTextW(dialog, IDC_LIST_NAMES, text, 256);
        shownNames = text;
        ::CheckDlgButton(dialog, IDC_PICKUP, BST_UNCHECKED);
        ::SetDlgItemTextW(dialog, IDC_LIST_NAMES, L"other.txt");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(FALSE, Settings());
    EXPECT_EQ(1, driver.Count());
    EXPECT_EQ(L"{name}.only\r\n", shownNames) << "the file's, read when the dialog opens";
    const CPluginSettings saved = ReadSettings(m_Probe.SettingsFile());
    EXPECT_TRUE(saved.m_fPickup);
    EXPECT_EQ(Names({L"{name}.only"}), saved.m_ListNames);
}

TEST_F(SettingsEventTest, TheFileIsReadAtEnable) {
    CPluginSettings off;
    off.m_fPickup = false;
    off.m_ListNames = {L"x.txt"};
    ASSERT_TRUE(WriteSettings(m_Probe.SettingsFile(), off));
    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    EXPECT_FALSE(m_Probe.Commands().Settings().m_fPickup);
    EXPECT_EQ(Names({L"x.txt"}), m_Probe.Commands().Settings().m_ListNames);
}

TEST_F(SettingsEventTest, TheInformationSaysThereAreSettings) {
    TVTest::PluginInfo info = {};
    ASSERT_TRUE(m_Plugin.GetPluginInfo(&info));
    EXPECT_EQ(static_cast<DWORD>(TVTest::PLUGIN_FLAG_HASSETTINGS), info.Flags);
}

}  // namespace

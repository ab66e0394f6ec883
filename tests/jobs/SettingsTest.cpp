// The plug-in's settings: the file beside the plug-in, read back as written
// and read as the defaults where it is damaged, and the dialog of the host's
// settings event.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pickup/ListPickup.h"
#include "plugin/TavrelChapter.h"
#include "res/resource.h"
#include "settings/PluginSettings.h"
#include "support/BackgroundKit.h"
#include "support/MessageBoxCatcher.h"
#include "support/PluginProbe.h"
#include "support/TestFiles.h"
#include "win/FileGuard.h"

using namespace testing_support;

namespace {

// Holds list names and skip titles alike, in the order the file and the dialog give them, so each
// comparison below checks the order as well as the content.
typedef std::vector<std::wstring> Names;

// head, then a comment line that makes the bytes size long.
std::string PaddedTo(const std::string &head, size_t size) {
    // The 3 bytes taken off are the semicolon and the closing line break, so a head of 21 bytes
    // gets size - 24 fill characters. The head must be at least 3 bytes shorter than size, or the
    // unsigned subtraction wraps and the string's constructor throws.
    return head + ";" + std::string(size - head.size() - 3, 'x') + "\r\n";
}

// Gives an empty string for zero times. The tests use it to go past limits: 10000 times {name} is
// 60000 characters, and 17 lines are one more than the dialog takes.
std::wstring Repeated(const std::wstring &text, size_t times) {
    std::wstring repeated;
    for (size_t i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// Cuts each wide character to one byte, so the result is exact for ASCII alone. Where the tests
// pass it other text, it goes into failure messages, not into a comparison.
std::string Narrow(const std::wstring &ascii) { return std::string(ascii.begin(), ascii.end()); }

TEST(SettingsFileTest, WhatIsWrittenIsReadBack) {
    CTempFolder folder(L"settings");
    const std::wstring path = SettingsFileIn(folder.Path());
    EXPECT_EQ(folder / L"Tavrel_Chapter.ini", path);
    CPluginSettings written;
    written.m_fPickup = false;
    // Quotes around a value are the file's, not the name's.
    written.m_ListNames = {L"{name}.チャプター.txt", L"chapters.xml", L"{name}.{name}.txt",
                           L"'{name}'", L"'q'.txt'"};
    // Titles need the same care as names: one in single quotes, one in double quotes, and one that
    // is a lone double quote with no partner.
    written.m_SkipTitles = {L"'CM'", L"\"提供\"", L"\""};
    ASSERT_TRUE(WriteSettings(path, written));
    CPluginSettings read = ReadSettings(path);
    EXPECT_FALSE(read.m_fPickup);
    EXPECT_EQ(written.m_ListNames, read.m_ListNames);
    EXPECT_EQ(written.m_SkipTitles, read.m_SkipTitles);
    // The profile functions take one matching pair of quotes off a value. The name comes back here
    // with its own quotes, so the file must hold a further pair around it. Keys count from 1, so
    // Name4 is the fourth entry of the list above.
    WCHAR quoted[MAX_PATH] = {};
    ::GetPrivateProfileStringW(L"Pickup", L"Name4", L"", quoted, MAX_PATH, path.c_str());
    EXPECT_EQ(std::wstring(L"'{name}'"), quoted) << "as the profile functions read it";

    written.m_fPickup = true;
    // An empty list is a choice of its own and must not be read back as the defaults, which stand
    // for a list that is missing or damaged.
    written.m_ListNames.clear();
    ASSERT_TRUE(WriteSettings(path, written));
    read = ReadSettings(path);
    EXPECT_TRUE(read.m_fPickup);
    EXPECT_EQ(Names(), read.m_ListNames) << "no names: nothing is looked for";
}

// Each value that is missing or damaged keeps its default; the others are
// read as they stand.
TEST(SettingsFileTest, AMissingOrDamagedFileGivesTheDefaults) {
    // The default names are spelled out once here; the cases below then compare with the variable,
    // so a change of the defaults shows in this one place.
    const Names defaults = CPluginSettings::DefaultListNames();
    EXPECT_EQ(Names({L"{name}.chapters.txt", L"{name}.chapter.txt", L"{name}.chapters.xml",
                     L"{name}.ffmetadata"}),
              defaults);
    // Enabled and the name list fall back separately: Enabled=0 beside Count=abc still turns the
    // pickup off. The list itself is taken whole or not at all, so a valid Name1 is dropped with a
    // missing Name2. Count=0 is a valid empty list, 17 is past the limit. Section names match in
    // any case, and the first of two equal sections or keys counts.
    const struct {
        const char *what;
        // A std::string because one case holds zero bytes. That case gives its length, 14, since a
        // plain literal would end at its first byte; the 14 take in the literal's own closing
        // zero.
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
        {"a name past MAX_PATH (not cut and taken)",
         "[Pickup]\r\nEnabled=0\r\nCount=1\r\nName1=" + Narrow(Repeated(L"{name}", 10000)) + "\r\n",
         false, defaults},
        {"a device's name", "[Pickup]\r\nCount=2\r\nName1=a.txt\r\nName2=com1.txt\r\n", true,
         defaults},
        {"the first of two sections and of two keys",
         "[pickup]\r\nCount=1\r\nName1=a.txt\r\nName1=b.txt\r\n[Pickup]\r\nEnabled=0\r\n",
         true,
         {L"a.txt"}},
        {"as large as is read", PaddedTo("[Pickup]\r\nEnabled=0\r\n", kMaxSettingsFileBytes), false,
         defaults},
        {"one byte larger: damaged whole",
         PaddedTo("[Pickup]\r\nEnabled=0\r\nCount=0\r\n", kMaxSettingsFileBytes + 1), true,
         defaults},
    };
    CTempFolder folder(L"settings");
    const std::wstring path = folder / L"Tavrel_Chapter.ini";
    // Nothing has been written to the folder yet, so this reads a path with no file; the loop
    // below then overwrites that same path for each case.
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
    // The cases above are written as single bytes. This one goes through the UTF-16 helper with a
    // name outside ASCII, which must come back unchanged.
    ASSERT_TRUE(
        WriteBytes(path, Utf16File(L"[Pickup]\r\nEnabled=0\r\nCount=1\r\nName1=録画.txt\r\n")));
    EXPECT_EQ(Names({L"録画.txt"}), ReadSettings(path).m_ListNames);
}

TEST(SettingsFileTest, NamesNoListCanHave) {
    // The part before the first dot decides, in any letter case and without its trailing spaces:
    // "PRN .txt" is refused, "{name}.CON" is not. COM and LPT count as devices with exactly one
    // digit after them, 0 and the superscript digits included, so COM10 and a bare LPT pass. The
    // text is judged with {name} unexpanded, which lets CON{name}.txt through. MAX_PATH characters
    // are allowed, one more is not.
    const struct {
        std::wstring name;
        bool ok;
    } cases[] = {
        {L"{name}.chapters.txt", true},
        {std::wstring(MAX_PATH, L'a'), true},
        {std::wstring(MAX_PATH + 1, L'a'), false},
        {L"CON", false},
        {L"con", false},
        {L"NUL.txt", false},
        {L"Aux.chapters.txt", false},
        {L"PRN .txt", false},
        {L"COM1", false},
        {L"com9.{name}.txt", false},
        {L"COM0.txt", false},
        {L"LPT1.txt", false},
        {L"COM\u00B9.txt", false},
        {L"LPT\u00B3", false},
        {L"CONSOLE.txt", true},
        {L"COM10.txt", true},
        {L"LPT.txt", true},
        {L"CON{name}.txt", true},
        {L"{name}.CON", true},
        {L"{name}.nul.txt", true},
    };
    for (const auto &c : cases) EXPECT_EQ(c.ok, IsListName(c.name)) << Narrow(c.name);
}

TEST(SettingsFileTest, TheDialogsLinesBecomeNames) {
    // Starts with an entry that is not in the text, so the check shows that a successful split
    // replaces the list rather than adding to it.
    Names names = {L"kept"};
    std::wstring bad;
    // Spaces and tabs around a line are trimmed, blank lines are dropped, and the last line needs
    // no line break. Joining then gives every line a break, the last one too.
    EXPECT_TRUE(SplitListNames(L"  {name}.a \r\n\r\n\t{name}.b\r\nc", names, bad));
    EXPECT_EQ(Names({L"{name}.a", L"{name}.b", L"c"}), names);
    EXPECT_EQ(L"{name}.a\r\n{name}.b\r\nc\r\n", JoinListNames(names));
    // One refused line fails the whole text: ok.txt before it is not taken either, and the refused
    // line is handed back for the message to the user.
    EXPECT_FALSE(SplitListNames(L"ok.txt\r\nsub\\x.txt\r\n", names, bad));
    EXPECT_EQ(L"sub\\x.txt", bad);
    EXPECT_EQ(Names({L"{name}.a", L"{name}.b", L"c"}), names) << "left as it was";
    // Seventeen valid names, n0 to n16, so that the number of lines is the one reason to refuse
    // them.
    std::wstring many;
    for (int i = 0; i < 17; ++i) many += L"n" + std::to_wstring(i) + L"\r\n";
    EXPECT_FALSE(SplitListNames(many, names, bad));
    // Empty text is a success with an empty list, unlike the failures above, which leave the list
    // alone.
    EXPECT_TRUE(SplitListNames(L"", names, bad));
    EXPECT_EQ(Names(), names);
    // {name} stands for the recording's file name without its extension, and the result lies in
    // the recording's folder.
    EXPECT_EQ(L"C:\\rec\\show.chapters.txt",
              ListPathFor(L"C:\\rec\\show.ts", L"{name}.chapters.txt"));
    // The dot in the folder rec.d must not be taken for the start of an extension when the file
    // name itself has none.
    EXPECT_EQ(L"C:\\rec.d\\show.x", ListPathFor(L"C:\\rec.d\\show", L"{name}.x"));
}

// The skip switch and titles in their own section: off and 「CM」 by
// default, written and read back whole, and each damaged value keeping its
// default as the pickup's values do.
TEST(SettingsFileTest, TheSkipSwitchAndTitlesAreKept) {
    CTempFolder folder(L"settings");
    const std::wstring path = folder / L"Tavrel_Chapter.ini";
    // Read before anything is written, so these are the values for a file that does not exist.
    const CPluginSettings defaults = ReadSettings(path);
    EXPECT_FALSE(defaults.m_fSkip);
    EXPECT_EQ(Names({L"CM"}), defaults.m_SkipTitles);

    CPluginSettings written;
    written.m_fSkip = true;
    // Full-width letters and wildcards must come back as typed, with no folding on the way through
    // the file. 1022 characters is the longest title kept; the cases below refuse 1023.
    written.m_SkipTitles = {L"ＣＭ", L"提供*", L"*予告?", std::wstring(1022, L'x')};
    ASSERT_TRUE(WriteSettings(path, written));
    const CPluginSettings read = ReadSettings(path);
    EXPECT_TRUE(read.m_fSkip);
    EXPECT_EQ(written.m_SkipTitles, read.m_SkipTitles);
    EXPECT_TRUE(read.m_fPickup) << "the pickup's keys beside them";
    EXPECT_EQ(CPluginSettings::DefaultListNames(), read.m_ListNames);

    // The switch and the titles fall back separately, as with Enabled=yes beside a valid Title1.
    // The titles stand or fall together: with Count=2 and no Title1, the Title2 that is there is
    // dropped too and the default list is used.
    const struct {
        const char *what;
        std::wstring text;
        bool skip;
        Names titles;
    } cases[] = {
        {"on, titles kept", L"[Skip]\r\nEnabled=1\r\n", true, {L"CM"}},
        {"Enabled=yes", L"[Skip]\r\nEnabled=yes\r\nCount=1\r\nTitle1=a\r\n", false, {L"a"}},
        {"Count over the most", L"[Skip]\r\nEnabled=1\r\nCount=33\r\n", true, {L"CM"}},
        {"a title missing", L"[Skip]\r\nCount=2\r\nTitle2=b\r\n", false, {L"CM"}},
        {"a title too long",
         L"[Skip]\r\nCount=1\r\nTitle1=" + std::wstring(1023, L'x') + L"\r\n",
         false,
         {L"CM"}},
        {"no titles", L"[Skip]\r\nEnabled=1\r\nCount=0\r\n", true, Names()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(path, Utf16File(c.text)));
        const CPluginSettings damaged = ReadSettings(path);
        EXPECT_EQ(c.skip, damaged.m_fSkip);
        EXPECT_EQ(c.titles, damaged.m_SkipTitles);
    }

    Names titles = {L"kept"};
    std::wstring bad;
    EXPECT_TRUE(SplitSkipTitles(L" CM \r\n\r\n＊提供＊\r\n", titles, bad));
    EXPECT_EQ(Names({L"CM", L"＊提供＊"}), titles);
    // The first line is valid and the second is one character too long; the split fails as a
    // whole, names the long line and leaves the list as it was.
    EXPECT_FALSE(SplitSkipTitles(L"a\r\n" + std::wstring(1023, L'y'), titles, bad));
    EXPECT_EQ(std::wstring(1023, L'y'), bad);
    EXPECT_EQ(Names({L"CM", L"＊提供＊"}), titles) << "left as it was";
}

// The pickup memory and the settings share the file; each write replaces it
// whole, in UTF-16, and keeps the part it does not change.
TEST(SettingsFileTest, EachWriteKeepsThePartItDoesNotChange) {
    CTempFolder folder(L"settings");
    const std::wstring path = SettingsFileIn(folder.Path());
    // In the system's code page and without a mark, as the file was once
    // left by a rewrite of the memory in place.
    ASSERT_TRUE(WriteBytes(path,
                           "[Pickup]\r\nEnabled=0\r\nCount=1\r\nName1=a.txt\r\n"
                           "[PickedUp]\r\nList1=1*2*C:\\old.ts*C:\\old.txt\r\n"));
    // The old form of the file must still be readable, because a write of one part first has to
    // take over the other part from it.
    EXPECT_EQ(std::vector<std::wstring>({L"1*2*C:\\old.ts*C:\\old.txt"}),
              ReadSettingsFile(path).m_PickedUp);
    const std::vector<std::wstring> memory = {
        L"10*20*D:\\録画\\録画♪テスト.ts*D:\\録画\\録画♪テスト.chapters.txt",
        L"30*40*D:\\録画\\二.ts*D:\\録画\\二.ffmetadata"};
    ASSERT_TRUE(WritePickupMemory(path, memory));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    // The bytes FF FE mark UTF-16 in little-endian order. With the mark the profile functions read
    // the file as Unicode; without it they would take it in the system's code page, which may lack
    // the characters of these paths.
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2)) << "UTF-16 with its mark";
    CSettingsFile read = ReadSettingsFile(path);
    EXPECT_EQ(memory, read.m_PickedUp);
    EXPECT_FALSE(read.m_Settings.m_fPickup) << "the settings kept";
    EXPECT_EQ(Names({L"a.txt"}), read.m_Settings.m_ListNames);
    WCHAR value[MAX_PATH] = {};
    ::GetPrivateProfileStringW(L"PickedUp", L"List1", L"", value, MAX_PATH, path.c_str());
    EXPECT_EQ(memory[0], value) << "as the profile functions read it";

    CPluginSettings on;
    on.m_ListNames = {L"{name}.x"};
    ASSERT_TRUE(WriteSettings(path, on));
    read = ReadSettingsFile(path);
    EXPECT_EQ(memory, read.m_PickedUp) << "the memory kept";
    EXPECT_EQ(Names({L"{name}.x"}), read.m_Settings.m_ListNames);

    // The settings are written after the memory is emptied, so that a write which carries the
    // memory over must carry over the empty one and not bring back old entries.
    ASSERT_TRUE(WritePickupMemory(path, {}));
    ASSERT_TRUE(WriteSettings(path, on));
    EXPECT_EQ(std::vector<std::wstring>(), ReadSettingsFile(path).m_PickedUp)
        << "an emptied memory stays empty";

    // The first entry holds a line break, which in the file would end its line and start a key of
    // its own, List9. That entry is left out whole, while the one after it is kept.
    ASSERT_TRUE(WritePickupMemory(path, {L"1*2*C:\\a\r\nList9=x", L"3*4*C:\\b.ts*C:\\b.txt"}));
    EXPECT_EQ(std::vector<std::wstring>({L"3*4*C:\\b.ts*C:\\b.txt"}),
              ReadSettingsFile(path).m_PickedUp)
        << "no value breaks a line";
}

// What is written is read back: the oldest of the memory go where the whole
// would pass the limit of the read.
TEST(SettingsFileTest, TheWrittenFileStaysWithinTheReadLimit) {
    CTempFolder folder(L"settings");
    const std::wstring path = SettingsFileIn(folder.Path());
    CSettingsFile file;
    // Each entry is a little over 10000 characters, about 20000 bytes in UTF-16, so the twenty
    // come to some 400000 bytes. The number in front makes each one different, so the check below
    // can tell which were kept.
    for (int i = 0; i < 20; ++i)
        file.m_PickedUp.push_back(std::to_wstring(i) + L"*0*C:\\" + std::wstring(10000, L'r'));
    ASSERT_TRUE(WriteSettingsFile(path, file));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_LE(bytes.size(), kMaxSettingsFileBytes);
    const std::vector<std::wstring> read = ReadSettingsFile(path).m_PickedUp;
    ASSERT_FALSE(read.empty());
    EXPECT_LT(read.size(), file.m_PickedUp.size());
    // Compares what was read with the tail of what was written: if five entries came back, they
    // must equal entries 15 to 19. Older entries stand at the front and go first.
    EXPECT_TRUE(std::equal(read.begin(), read.end(), file.m_PickedUp.end() - read.size()))
        << "the newest, in their order";
}

// The settings dialog's write and the pickup memory's each keep the other's
// part, in whichever process they run: one that comes while the other is
// between its read and its write waits for the file's guard, then keeps
// what the other wrote.
TEST(SettingsFileTest, AWriteDuringAnothersWaitsForItAndKeepsItsPart) {
    CTempFolder folder(L"settings");
    const std::wstring path = SettingsFileIn(folder.Path());
    const std::vector<std::wstring> memory = {L"1*2*C:\\a.ts*C:\\a.txt"};
    CPluginSettings off;
    off.m_fPickup = false;
    // Each case pairs the write under test, run on its own thread, with the change the other
    // writer makes to its copy of the file. The two touch different parts, so both must be there
    // at the end.
    const struct {
        const char *what;
        std::function<bool()> write;
        std::function<void(CSettingsFile &)> otherPart;
    } cases[] = {
        {"the memory during the settings' write", [&] { return WritePickupMemory(path, memory); },
         [&](CSettingsFile &file) { file.m_Settings = off; }},
        {"the settings during the memory's write", [&] { return WriteSettings(path, off); },
         [&](CSettingsFile &file) { file.m_PickedUp = memory; }},
        {"the pickup's merged memory during the settings' write",
         [&] {
             // Goes through the class that holds the memory during the pickup rather than the
             // plain write, since its save has a read and a write of its own to guard.
             CPickupMemory picked;
             picked.Load(memory);
             return picked.Save(path);
         },
         [&](CSettingsFile &file) { file.m_Settings = off; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from defaults and an empty memory; otherwise the parts left by the case
        // before would satisfy the checks.
        ASSERT_TRUE(WriteSettingsFile(path, CSettingsFile()));
        // Set on the writer's thread and read after the join, which is what makes the plain bool
        // enough.
        bool written = false;
        // Declared outside the guard's block because it is joined after the block. A join inside
        // would wait for a thread that itself waits for the guard.
        std::thread writer;
        {
            // The other writer, as another process's, between its read and
            // its write.
            CFileGuard other(path);
            ASSERT_TRUE(other.Held());
            CSettingsFile file = ReadSettingsFile(path);
            // Started once the other writer has its copy of the file. The pause after it gives the
            // thread time to reach the guard; a write that did not wait would land now and be lost
            // under the older copy written below.
            writer = std::thread([&] { written = c.write(); });
            ::Sleep(300);
            c.otherPart(file);
            // Written while the guard is still held by this thread, so WriteSettingsFile must work
            // under it. EXPECT rather than ASSERT, because leaving the test here would destroy a
            // thread that is not yet joined and end the process.
            EXPECT_TRUE(WriteSettingsFile(path, file));
        }
        writer.join();
        EXPECT_TRUE(written);
        const CSettingsFile read = ReadSettingsFile(path);
        EXPECT_FALSE(read.m_Settings.m_fPickup) << "the settings kept";
        EXPECT_EQ(memory, read.m_PickedUp) << "the memory kept";
    }
}

// A file that another program holds is left as it was, with no temporary
// file beside it, and the write says why.
TEST(SettingsFileTest, AFileHeldByAnotherProgramIsLeftAsItWas) {
    CTempFolder folder(L"settings");
    const std::wstring path = SettingsFileIn(folder.Path());
    ASSERT_TRUE(WriteSettings(path, CPluginSettings()));
    std::string before;
    ASSERT_TRUE(ReadBytes(path, before));
    // With share mode 0 the file cannot even be read by others. With FILE_SHARE_READ the read
    // before the write can succeed, and the failure comes when the file is to be replaced.
    const struct {
        const char *what;
        DWORD share;
    } cases[] = {{"held whole", 0}, {"held open for reading", FILE_SHARE_READ}};
    CPluginSettings off;
    off.m_fPickup = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CHeldFile held(path, c.share);
        ASSERT_TRUE(held.IsHeld());
        // Set to success before each call, so that the check proves the failed write filled it in.
        DWORD error = ERROR_SUCCESS;
        EXPECT_FALSE(WriteSettings(path, off, &error));
        EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), error);
        // The exact code is fixed for the file held whole; for the other case any code but success
        // will do.
        if (c.share == 0) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), error);
        }
        error = ERROR_SUCCESS;
        EXPECT_FALSE(WritePickupMemory(path, {L"1*2*C:\\a.ts*C:\\a.txt"}, &error));
        EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), error);
        // The hold must end before the file is read back, as share mode 0 would turn away this
        // test's own read as well.
        held.Release();
        std::string after;
        ASSERT_TRUE(ReadBytes(path, after));
        EXPECT_EQ(before, after);
        EXPECT_FALSE(FileExists(path + L".tmp"));
    }
}

// Sends the plug-in the host's events directly, with its settings file moved to a temporary folder
// and a window of the test's own as the dialog's owner. Each test gets a new plug-in that is not
// enabled until the test does so.
class SettingsEventTest : public ::testing::Test {
protected:
    // The path is set before any event is sent, so that no test reads or writes the file beside
    // the real plug-in.
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Probe.SettingsFile() = m_Folder / L"Tavrel_Chapter.ini";
        m_Owner = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
    }
    // Parameter 0 disables the plug-in. It is sent after every test, also those that did not
    // enable it, and while the owner window still exists.
    void TearDown() override {
        CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);
        ::DestroyWindow(m_Owner);
    }
    // The dialog is modal, so this returns when it has ended, with TRUE for saved settings and
    // FALSE for a cancel. What is to be done in the dialog must therefore be set up with a
    // CModalDriver before the call.
    LRESULT Settings() {
        return CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINSETTINGS,
                                             reinterpret_cast<LPARAM>(m_Owner), 0, &m_Plugin);
    }

    // The order of the members matters: the probe is built on the plug-in and so comes after it,
    // and the folder comes first so that it is destroyed last.
    CTempFolder m_Folder{L"settings"};
    HWND m_Owner = nullptr;
    CTavrelChapter m_Plugin;
    CTavrelChapterProbe m_Probe{m_Plugin};
};

TEST_F(SettingsEventTest, OkSavesTheSettingsAndAnswersTrue) {
    bool shown = false;
    // Runs while Settings() is still waiting for the dialog. OK is posted, not sent, so the click
    // is handled after this function has returned and not in the middle of it.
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

// The dialog's switch and titles, off and 「CM」 at first, saved by OK and
// in force at once.
TEST_F(SettingsEventTest, TheSkipSwitchAndTitlesAreSetInTheDialog) {
    // Starts as the opposite of what is expected, so that the test fails if the dialog is never
    // driven.
    bool shownOn = true;
    std::wstring shownTitles;
    CModalDriver driver(m_Owner, [&](HWND dialog) {
        shownOn = ::IsDlgButtonChecked(dialog, IDC_SKIP) == BST_CHECKED;
        WCHAR text[256] = {};
        ::GetDlgItemTextW(dialog, IDC_SKIP_TITLES, text, 256);
        shownTitles = text;
        ::CheckDlgButton(dialog, IDC_SKIP, BST_CHECKED);
        ::SetDlgItemTextW(dialog, IDC_SKIP_TITLES, L"CM\r\n 提供* \r\n");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(TRUE, Settings());
    EXPECT_FALSE(shownOn);
    EXPECT_EQ(L"CM\r\n", shownTitles);
    const CPluginSettings saved = ReadSettings(m_Probe.SettingsFile());
    EXPECT_TRUE(saved.m_fSkip);
    EXPECT_EQ(Names({L"CM", L"提供*"}), saved.m_SkipTitles);
    EXPECT_TRUE(m_Probe.Commands().Settings().m_fSkip);
    EXPECT_TRUE(m_Probe.Commands().SkipRule()->Skips()) << "in force at once";
    // The trailing asterisk stands for any rest of the title. The entry was typed with spaces
    // around it, so this match also shows that they were trimmed.
    EXPECT_TRUE(m_Probe.Commands().SkipRule()->m_Titles.Matches(L"提供クレジット"));
}

TEST_F(SettingsEventTest, CancelChangesNothingAndAnswersFalse) {
    // Written without enabling the plug-in, so the names can reach the dialog only by a read of
    // the file as it opens.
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
    // Both values differ from the defaults, so finding them in force shows that they came from the
    // file.
    CPluginSettings off;
    off.m_fPickup = false;
    off.m_ListNames = {L"x.txt"};
    ASSERT_TRUE(WriteSettings(m_Probe.SettingsFile(), off));
    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    EXPECT_FALSE(m_Probe.Commands().Settings().m_fPickup);
    EXPECT_EQ(Names({L"x.txt"}), m_Probe.Commands().Settings().m_ListNames);
}

// What OK cannot keep is said, and the dialog stays with what was entered
// until OK can.
TEST_F(SettingsEventTest, OkThatCannotSaveSaysWhyAndKeepsTheDialog) {
    const std::wstring path = m_Probe.SettingsFile();
    ASSERT_TRUE(WriteSettings(path, CPluginSettings()));
    std::string before;
    ASSERT_TRUE(ReadBytes(path, before));
    const std::wstring badName = L"ファイル名として使えない名前があります。\r\n";
    const std::wstring notSaved = L"設定を保存できませんでした。\r\n" + path + L"\r\n";
    const std::wstring longName = std::wstring(MAX_PATH + 1, L'a');
    // These two values mark the cases where the file itself is not held. Zero cannot serve for
    // that, as it is the share mode that shuts everyone else out.
    const DWORD kNotHeld = 0xFFFFFFFF;
    // The file's guard kept by another writer, past what OK waits for it.
    const DWORD kGuardHeld = 0xFFFFFFFE;
    // The first three cases fail on what was entered, the last three on the save. The message is
    // compared by its beginning, so the case held open for reading leaves the system's reason
    // open, while the two with error 32, a sharing violation, are fixed to the full text.
    const struct {
        const char *what;
        std::wstring entered;
        DWORD heldWith;
        std::wstring said;
    } cases[] = {
        {"a device's name", L"{name}.txt\r\nCOM1.txt\r\n", kNotHeld, badName + L"COM1.txt"},
        {"a name past MAX_PATH", longName + L"\r\n", kNotHeld, badName + longName},
        {"17 names", Repeated(L"{name}.x\r\n", 17), kNotHeld, L"探すファイル名は16個までです。"},
        {"the file held by another program", L"{name}.txt\r\n", 0,
         notSaved + L"ファイルに書き込めません: ほかのプログラムが使用しています (エラー 32)。"},
        {"the file held open for reading", L"{name}.txt\r\n", FILE_SHARE_READ, notSaved},
        {"the file's guard kept by another writer", L"{name}.txt\r\n", kGuardHeld,
         notSaved + L"ファイルに書き込めません: ほかのプログラムが使用しています (エラー 32)。"},
    };
    CMessageBoxCatcher boxes;
    // A failed ASSERT in the function below leaves that function but not the test; the count
    // checked at the end shows that all the cases ran through.
    int checked = 0;
    CModalDriver driver(m_Owner, [&](HWND dialog) {
        boxes.SetOwners({dialog});
        // Shown now rather than when the loop first idles, so that an end
        // of the dialog shows as its hiding.
        ::ShowWindow(dialog, SW_SHOW);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            ::CheckDlgButton(dialog, IDC_PICKUP, BST_UNCHECKED);
            ::SetDlgItemTextW(dialog, IDC_LIST_NAMES, c.entered.c_str());
            // Optional, so that each case takes at most one hold, just before OK, and can give it
            // up again before the checks.
            std::optional<CHeldFile> held;
            std::optional<CHeldGuard> guard;
            if (c.heldWith == kGuardHeld) {
                guard.emplace(path);
                ASSERT_TRUE(guard->IsHeld());
            } else if (c.heldWith != kNotHeld) {
                held.emplace(path, c.heldWith);
                ASSERT_TRUE(held->IsHeld());
            }
            // OK is sent here, not posted, so the whole attempt to save, its message box included,
            // is over while the hold is still in place, and the count can be compared straight
            // after.
            const int count = boxes.Count();
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // Released before the file is read back below, which a hold with share mode 0 would
            // prevent.
            held.reset();
            guard.reset();
            EXPECT_EQ(count + 1, boxes.Count());
            EXPECT_EQ(0u, boxes.Text().find(c.said)) << Narrow(boxes.Text());
            EXPECT_EQ(std::wstring(L"Tavrel_Chapter の設定"), boxes.Caption());
            EXPECT_TRUE(::IsWindowVisible(dialog)) << "the dialog stays";
            // One place more than the text and its closing zero, so that a field with extra text
            // shows as a difference instead of being cut to the expected length.
            std::vector<WCHAR> text(c.entered.size() + 2);
            ::GetDlgItemTextW(dialog, IDC_LIST_NAMES, text.data(), static_cast<int>(text.size()));
            EXPECT_EQ(c.entered, text.data()) << "with what was entered";
            EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), ::IsDlgButtonChecked(dialog, IDC_PICKUP));
            std::string after;
            EXPECT_TRUE(ReadBytes(path, after));
            EXPECT_EQ(before, after) << "nothing written";
            ++checked;
        }
        ::SetDlgItemTextW(dialog, IDC_LIST_NAMES, L"{name}.txt");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // The dialog that failed six times is the same one that now saves, with no hold left and a
    // valid name, and it answers TRUE as if nothing had gone wrong before.
    EXPECT_EQ(TRUE, Settings());
    EXPECT_EQ(6, checked);
    const CPluginSettings saved = ReadSettings(path);
    EXPECT_FALSE(saved.m_fPickup);
    EXPECT_EQ(Names({L"{name}.txt"}), saved.m_ListNames);
    EXPECT_EQ(Names({L"{name}.txt"}), m_Probe.Commands().Settings().m_ListNames);
}

// A huge file is not read through: it counts as damaged.
TEST_F(SettingsEventTest, AFileOfAHundredMegabytesGivesTheDefaultsAtEnable) {
    // The file begins with valid settings that differ from the defaults, so a reader that took
    // just the first part of it would be caught by the checks below.
    ASSERT_TRUE(WriteBytesGrownTo(m_Probe.SettingsFile(),
                                  "[Pickup]\r\nEnabled=0\r\nCount=1\r\nName1=x.txt\r\n",
                                  100LL * 1024 * 1024));
    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    EXPECT_TRUE(m_Probe.Commands().Settings().m_fPickup);
    EXPECT_EQ(CPluginSettings::DefaultListNames(), m_Probe.Commands().Settings().m_ListNames);
}

TEST_F(SettingsEventTest, TheInformationSaysThereAreSettings) {
    // Zeroed first, so that the flags compared are those the plug-in set; the comparison is for
    // equality, so any further flag would fail it.
    TVTest::PluginInfo info = {};
    ASSERT_TRUE(m_Plugin.GetPluginInfo(&info));
    EXPECT_EQ(static_cast<DWORD>(TVTest::PLUGIN_FLAG_HASSETTINGS), info.Flags);
}

}  // namespace

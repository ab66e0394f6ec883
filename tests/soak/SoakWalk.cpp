/*
 * Runs a seeded random walk of commands, events, dialog actions, file edits and driver faults
 * against a loaded plug-in, and keeps a model of what each must leave behind. Run warms up, takes
 * a resource baseline and then repeats ChooseStep and RunStep. An action calls Prepare, drives the
 * plug-in, calls Observe, updates the model and ends in CheckSeek; the update follows Observe
 * because it may clear the pending mutex fault that Observe goes by. Verify then compares the
 * model with the block, dialogs, hooks and disk. Choices share one generator, so an added draw
 * alters the later steps of a seed.
 */
#include "SoakWalk.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "dialogs/ChapterListView.h"
#include "res/resource.h"
#include "support/DialogDriver.h"
#include "support/TestFiles.h"

namespace soak {

using dialog_driver::ClearSelection;
using dialog_driver::ClientSize;
using dialog_driver::CloseBox;
using dialog_driver::FindWithControl;
using dialog_driver::ItemChapter;
using dialog_driver::ItemCount;
using dialog_driver::ItemText;
using dialog_driver::NotifyDoubleClick;
using dialog_driver::SelectedItem;
using dialog_driver::SetText;
using dialog_driver::WindowSize;
using testing_support::PumpMessages;

namespace {

// Two previous-chapter commands at most this many milliseconds apart make the second step back by
// index; a longer gap makes it search by position. A gap of exactly 5000 still steps by index.
const DWORD kPrevWindowMs = 5000;
// Taken off the driver's position when a chapter is added, with 0 as the floor. Position 50000000
// gives a chapter at 47903048, and position 1000000 gives one at 0. StepSetPosition uses the same
// number to make an add land on or beside a chapter that is already there.
const ULONGLONG kAddBackOff = 2096952;
// UTF-16 units of the recording name taken from the block. Names that agree in their first 201
// units are one recording to the model, so ChapterPathFor cuts its table entries to this length
// before it compares.
const DWORD kNameReadUnits = 201;
// A title set from the box is cut to this many units in the chapter, while the box goes on showing
// the whole text.
const size_t kTitleUnits = 1022;
// What the walk leaves in the request fields before each action, so that a
// write by the plug-in shows.
const CFakeDriver::SeekRequest kSentinel = {0x77777777u, 0xDEADBEEFu, 0xFEEDFACEu};
// Fills the whole block before the known fields are written, so that a stray write anywhere in it
// differs from the mirror, except one that happens to store this same byte.
const BYTE kDriverOwnByte = 0x5A;
// Time limit for a step together with its checks and its probe. WarmUp takes ten times as much,
// 600000 ms, because all its actions run as one step.
const DWORD kStepDeadlineMs = 60000;

// Already there: a chapter at the same time, wherever it lies.
bool Contains(const soak::Chapters &list, const CChapterInfo &chapter) {
    // Position and title do not count here: a chapter at 100 with time 7 is a duplicate of one at
    // 900 with time 7. The merge in Save is stricter and asks for the same time and the same
    // position.
    for (const CChapterInfo &c : list)
        if (c.m_Time == chapter.m_Time) return true;
    return false;
}
// A held mutex can make an action sit out several waits, so the hold step gets 3 * 10000 ms on
// top, 90000 ms in all.
const DWORD kHoldStepDeadlineMs = 3 * 10000 + kStepDeadlineMs;

// Splits a 64-bit position into the two halves of a request: 0x100000005 becomes High 1 and Low 5.
CSoakWalk::Seek SeekTo(ULONGLONG position) {
    CSoakWalk::Seek seek = {true, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32)};
    return seek;
}

const CSoakWalk::Seek kNoSeek = {false, 0, 0};

// Two results without a seek are equal whatever Low and High hold; the halves count only where
// both were posted.
bool SameSeek(const CSoakWalk::Seek &a, const CSoakWalk::Seek &b) {
    return a.Posted == b.Posted && (!a.Posted || (a.Low == b.Low && a.High == b.High));
}

// The halves are printed apart and in decimal, high first, so position 4294967301 reads as "seek
// to 1:5".
std::string Text(const CSoakWalk::Seek &s) {
    if (!s.Posted) return "no seek";
    std::ostringstream out;
    out << "seek to " << s.High << ":" << s.Low;
    return out.str();
}

// Works by UTF-16 unit, so a character outside the basic plane becomes two question marks.
// Different names can come out alike, so the result is fit for messages and not for comparing.
std::string Narrow(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    return out;
}

// Cuts at 24 units and appends the full length, so two long titles with the same start can still
// be told apart by size. A title of 1022 units ends in "...(1022)".
std::string Short(const std::wstring &text) {
    std::string out = Narrow(text.size() > 24 ? text.substr(0, 24) : text);
    if (text.size() > 24) out += "...(" + std::to_string(text.size()) + ")";
    return out;
}

// False both for a path that does not exist and for an ordinary file of that name.
bool IsFolder(const std::wstring &path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ProfileString(const std::wstring &path, const std::wstring &key) {
    // The default text given below comes back for a missing key, while a key with no value gives
    // an empty string, so a comparison can tell the two apart. The buffer holds 4095 characters
    // and a terminator; a longer value is cut.
    std::vector<WCHAR> buffer(4096, L'\0');
    ::GetPrivateProfileStringW(L"Settings", key.c_str(), L"\x01missing", buffer.data(),
                               static_cast<DWORD>(buffer.size()), path.c_str());
    return buffer.data();
}

}  // namespace

CSoakWalk::CSoakWalk(const WalkOptions &options)
    : m_Options(options),
      m_Random(options.Seed),
      // A long folder name: the recordings with a long file name must give a
      // chapter path past MAX_PATH.
      m_Folder(L"soak_walk_plugin_folder_with_a_long_name"),
      m_FolderExists(false),
      m_ExpectedBoxes(0),
      m_Step(-1),
      m_StateChanged(false),
      m_HoldsDone(0),
      m_FaultsDone(0),
      m_Loads(0),
      m_LoadCost(),
      m_Counting(false),
      m_Baseline(),
      m_LastCheckStep(-1) {
    m_ChapterFolder = m_Folder / L"Chapter";

    // The drive takes 3 units and the folder 192, so the 7 of "\cut.ts" bring the name to exactly
    // 202.
    const std::wstring deep = L"D:\\" + std::wstring(192, L'f');
    // Each entry gives the name put in the block and the chapter file expected for it, empty where
    // none can be made. Order matters: WarmUp takes entries 0 and 1 as one file under two
    // spellings, and the second from last as the name without a chapter path. Names equal in their
    // first 201 units need the same chapter file, because ChapterPathFor returns the first match.
    const Recording recordings[] = {
        {L"D:\\rec\\news.ts", L"news.ini"},
        {L"D:\\rec\\NEWS.TS", L"NEWS.ini"},  // another name, the same file
        {L"E:\\b\\news.m2ts", L"news.ini"},
        {L"D:\\rec\\news", L"news.ini"},
        {L"d:\\REC\\news.ts", L"news.ini"},
        {L"D:\\rec\\show.part2.ts", L"show.part2.ini"},
        {L"\\\\srv\\録画\\ドラマ 第1話.ts", L"ドラマ 第1話.ini"},
        {L"D:\\rec\\movie.TS", L"movie.ini"},
        // 202 units, of which the plug-in reads 201: "...\cut.t".
        {deep + L"\\cut.ts", L"cut.ini"},
        // Differs only past unit 201: the same name to the plug-in.
        {deep + L"\\cut.txyz", L"cut.ini"},
        // A file name so long that no chapter path can be formed.
        {L"D:\\" + std::wstring(250, L'L') + L".ts", L""},
        {L"", L""},
    };
    m_Recordings.assign(recordings, recordings + sizeof(recordings) / sizeof(recordings[0]));

    // The columns are name, weight, fault walks only, and method. Weights are relative to the sum
    // of the steps possible at that moment. The hold's 1000 makes it come soon once it is due:
    // with a healthy driver, the folder there and no dialog up, the other steps of a fault walk
    // add up to 350, so it wins 1000 draws in 1350. "restart" stands twice, which gives it 4 in a
    // plain walk and 24 with faults.
    const StepKind kinds[] = {
        {"enable", 15, false, &CSoakWalk::StepEnable},
        {"disable", 8, false, &CSoakWalk::StepDisable},
        {"driver change", 12, false, &CSoakWalk::StepDriverChange},
        {"next chapter", 45, false, &CSoakWalk::StepNext},
        {"previous chapter", 55, false, &CSoakWalk::StepPrev},
        {"edit chapters", 35, false, &CSoakWalk::StepEditCommand},
        {"select chapter", 25, false, &CSoakWalk::StepSelectCommand},
        {"add chapter", 25, false, &CSoakWalk::StepAddCommand},
        {"unknown command", 5, false, &CSoakWalk::StepUnknownCommand},
        {"unknown event", 5, false, &CSoakWalk::StepUnknownEvent},
        {"restart", 4, false, &CSoakWalk::StepRestart},
        {"add", 45, false, &CSoakWalk::StepAdd},
        {"delete", 15, false, &CSoakWalk::StepDelete},
        {"retitle", 20, false, &CSoakWalk::StepRetitle},
        {"save", 20, false, &CSoakWalk::StepSave},
        {"double click", 15, false, &CSoakWalk::StepDoubleClick},
        {"select item", 15, false, &CSoakWalk::StepSelectItem},
        {"resize", 15, false, &CSoakWalk::StepResize},
        {"close", 10, false, &CSoakWalk::StepClose},
        {"file name", 30, false, &CSoakWalk::StepSetName},
        {"position", 20, false, &CSoakWalk::StepSetPosition},
        {"time", 8, false, &CSoakWalk::StepSetTime},
        {"write chapter file", 10, false, &CSoakWalk::StepWriteChapterFile},
        {"edit chapter file", 6, false, &CSoakWalk::StepEditChapterFile},
        {"garbage chapter file", 5, false, &CSoakWalk::StepWriteGarbage},
        {"delete chapter file", 6, false, &CSoakWalk::StepDeleteChapterFile},
        {"chapter folder", 1, false, &CSoakWalk::StepChapterFolder},
        {"abandon mutex", 10, true, &CSoakWalk::StepAbandon},
        {"hold mutex", 1000, true, &CSoakWalk::StepHold},
        {"heal driver", 40, true, &CSoakWalk::StepHeal},
        {"restart", 20, true, &CSoakWalk::StepRestart},
    };
    m_Kinds.assign(kinds, kinds + sizeof(kinds) / sizeof(kinds[0]));
}

CSoakWalk::~CSoakWalk() {
    // The module goes first, so that nothing of it still uses the driver's objects when they are
    // destroyed.
    m_Host.Unload();
    m_Driver.Destroy();
}

// --- set-up and the end ----------------------------------------------------

void CSoakWalk::StartDriver() {
    m_Driver.SetServing(false);  // idle: each request is read back here, in order
    ASSERT_TRUE(m_Driver.Create());
    m_DriverModel.Objects = CFakeDriver::OBJECT_ALL;
    m_DriverModel.MappingSize = CFakeDriver::BLOCK_SIZE;
    InitBlock();
}

void CSoakWalk::InitBlock() {
    // The fill comes first, in the driver and in the mirror alike, since the setters below write
    // into both. SetName copies into the mirror without a size check, so the mirror must have its
    // full length by then.
    ASSERT_TRUE(m_Driver.Fill(kDriverOwnByte));
    m_DriverModel.Block.assign(CFakeDriver::BLOCK_SIZE, kDriverOwnByte);
    SetName(0, false);
    SetPosition(0);
    SetTime(0);
    Prepare();
}

void CSoakWalk::LoadPlugin() {
    // The first load names the walk's folder as the target and remembers the path that the host
    // reports; later loads reuse that path.
    if (m_PluginPath.empty()) {
        const std::wstring built = CTestHost::FindBuiltPlugin();
        ASSERT_FALSE(built.empty());
        ASSERT_TRUE(m_Host.Load(built, m_Folder.Path()));
        m_PluginPath = m_Host.PluginPath();
    } else {
        ASSERT_TRUE(m_Host.LoadInPlace(m_PluginPath));
    }
    ++m_Loads;
    // Needed again for each load, and before an enable can set a hook, so that the counts in
    // m_Hooks cover the new module from its start.
    ASSERT_TRUE(m_Hooks.Watch(m_Host.Module())) << "the plug-in imports the hook functions";
    EXPECT_EQ(11u, m_Host.GetVersion());
    TVTest::PluginInfo info = {};
    EXPECT_EQ(TRUE, m_Host.GetPluginInfo(&info));
    EXPECT_EQ(TRUE, m_Host.Initialize());
    ASSERT_TRUE(m_Host.HasEventHandler());
    m_Host.ClearMessages();
    // Replaces the whole plug-in model, so Loaded must be set after it.
    ModelReset();
    m_Plugin.Loaded = true;
    EXPECT_TRUE(IsFolder(m_ChapterFolder)) << "Initialize makes the chapter folder";
    // Holds even where an earlier step had removed the folder, since a load brings it back.
    m_FolderExists = true;
}

void CSoakWalk::ModelReset() {
    m_Plugin = Plugin();
    // The dialogs of the old model are gone, and the system can give their window handles to other
    // windows, so the catcher must not go on treating them as owners.
    m_Boxes.SetOwners({});
}

// Every path once, in a fixed order, before the counts are taken: the first
// use of a control class, a message box or a font leaves objects that the
// system keeps for the process.
void CSoakWalk::WarmUp() {
    m_StepText = "warm-up";
    SetStep(m_StepText);
    CStepDeadline deadline(m_Watchdog, 10 * kStepDeadlineMs);
    const size_t longName = m_Recordings.size() - 2;
    LoadPlugin();
    Enable(1);
    SetName(0, false);
    SetPosition(50000000);
    Command(1);
    Command(2);
    Command(3);
    Add();
    SetTitle(L"warm-up", true);
    SetPosition(90000000);
    Add();
    // The two adds gave chapters at 47903048 and 87903048. The first is deleted here and the
    // second position is added once more, so the save writes two chapters at the same place.
    Select(m_Plugin.Edit, 0);
    Delete();
    Add();
    Save();
    Command(3);
    DoubleClick(m_Plugin.Edit, IDC_CHAPTER_LIST, 0);
    Close(m_Plugin.Edit);
    Command(4);
    DoubleClick(m_Plugin.Select, IDC_SELECT_LIST, 0);
    for (int mode = 0; mode < 5; ++mode) Resize(mode, 400, 300);
    Close(m_Plugin.Select);
    // A list longer and wider than its window, painted with both scroll
    // bars: the system loads their bitmaps once per process.
    const std::wstring news = m_ChapterFolder + L"\\news.ini";
    std::string text = "[Settings]\r\nCount=60\r\n";
    for (int i = 0; i < 60; ++i)
        text += "PosLow_" + std::to_string(i) + "=" + std::to_string(i * 1000) + "\r\n";
    WriteFile(news, text);
    // Entry 1 is the same file under another spelling. The changed name makes the next command
    // load the 60 chapters just written.
    SetName(1, false);
    Command(4);
    Command(3);
    for (int size = 0; size < 2; ++size) {
        Resize(0, size ? 60 : 120, size ? 60 : 120);
        ::UpdateWindow(m_Plugin.Select.List);
        ::SendMessageW(m_Plugin.Select.List, WM_VSCROLL, SB_PAGEDOWN, 0);
        ::SendMessageW(m_Plugin.Select.List, WM_HSCROLL, SB_PAGERIGHT, 0);
        ::UpdateWindow(m_Plugin.Select.List);
        ::UpdateWindow(m_Plugin.Edit.List);
    }
    Resize(0, 400, 300);
    Close(m_Plugin.Select);
    Close(m_Plugin.Edit);
    ::DeleteFileW(news.c_str());
    // The model has to forget the file together with the disk, or VerifyDisk would report it as
    // missing.
    m_Files.erase(Key(news));
    // With the file gone, this pair shows the select dialog with an empty list and hides it again.
    Command(4);
    Command(4);
    SetName(longName, false);
    Command(3);
    Add();
    Save();  // no chapter path: the save fails and says so
    // A refused save leaves the dialog up, so it has to be closed separately.
    Close(m_Plugin.Edit);
    SetName(0, true);
    Command(4);
    StepDriverChange();
    StepUnknownEvent();
    StepUnknownCommand();
    // The three ways out follow in turn: disabling first, finalising with the edit dialog up, and
    // unloading while still enabled.
    Restart(0, false);
    Enable(1);
    Command(3);
    Restart(1, false);
    Enable(1);
    Restart(2, false);
    Enable(1);
    Command(1);
    Disable();
    EXPECT_EQ(TRUE, m_Host.Finalize());
    ModelReset();
    PumpMessages();
    // Loaded is false after ModelReset, so this checks the driver, the boxes, the hooks and the
    // disk and leaves the dialogs out.
    Verify();
    PrimeSystemCaches();
}

std::string CSoakWalk::Replay() const {
    const std::string steps = std::to_string(m_Options.Steps);
    // The step count matters as much as the seed in a fault walk, because the holds fall due at
    // shares of it: the same seed with another count takes another course.
    return ReplayLine(m_Options.Seed,
                      m_Options.DriverFaults
                          ? "TAVREL_SOAK_FAULT_STEPS=" + steps +
                                " TAVREL_SOAK_HOLDS=" + std::to_string(m_Options.MutexHolds)
                          : "TAVREL_SOAK_STEPS=" + steps);
}

void CSoakWalk::Run() {
    SetContext("soak walk, " + Replay());
    ASSERT_FALSE(m_Folder.Path().empty());
    ASSERT_GE(m_ChapterFolder.size() + 1 + kNameReadUnits + 4, static_cast<size_t>(MAX_PATH))
        << "the long recording name must not give a chapter path";
    StartDriver();
    WarmUp();
    // A failed ASSERT in a called method leaves just that method, so failures have to be looked
    // for here before the next stage builds on a broken one.
    if (::testing::Test::HasFailure()) return;
    m_LoadCost = CalibrateLoadCost();
    if (::testing::Test::HasFailure()) return;
    // Taken with the module loaded and finalised. The later resource checks run in that same
    // state, so only the loads in between need allowing for. m_Loads restarts at 0, and the unload
    // and load below is the first one counted.
    m_Baseline = m_Meter.Take();
    m_Inventory = m_Meter.Inventory();
    m_Counting = true;
    m_Loads = 0;

    m_Host.Unload();
    LoadPlugin();
    // After a full walk m_Step equals m_Options.Steps, which CheckResources takes as the sign of
    // the final check. A break leaves it lower.
    for (m_Step = 0; m_Step < m_Options.Steps; ++m_Step) {
        RunStep(ChooseStep());
        if (::testing::Test::HasFailure()) break;
    }
    if (::testing::Test::HasFailure()) {
        std::string recent;
        for (const std::string &line : m_Recent) recent += "  " + line + "\n";
        ADD_FAILURE() << "walk stopped at step " << m_Step << "; the steps before it:\n"
                      << recent << Replay();
        return;
    }

    m_StepText = "end";
    SetStep(m_StepText);
    PrintCounts();
    // Resource counts are skipped while the driver is broken, so it is mended before the final
    // check.
    if (!m_DriverModel.Healthy()) StepHeal();
    if (m_Plugin.Enabled) Disable();
    EXPECT_EQ(TRUE, m_Host.Finalize());
    ModelReset();
    PumpMessages();
    EXPECT_TRUE(m_Host.OwnedWindows().empty());
    CheckResources("at the end");
}

// What loading and unloading the module costs with no plug-in work in
// between: the runtime linked into it may keep something per load (the
// mingw posix-thread runtime keeps a thread handle and an event). The walk
// reloads the module on every restart, so that cost is allowed per load;
// everything else must come back.
ResourceCounts CSoakWalk::CalibrateLoadCost() {
    const int loads = 3;
    // Both counts are taken with the module loaded and finalised, the state in which WarmUp leaves
    // it and in which each round of the loop ends.
    const ResourceCounts start = m_Meter.Take();
    for (int i = 0; i < loads; ++i) {
        m_Host.Unload();
        LoadPlugin();
        EXPECT_EQ(TRUE, m_Host.Finalize());
        ModelReset();
    }
    const ResourceCounts end = m_Meter.Take();
    // The division drops a remainder and the products below catch it: 6 handles over 3 loads make
    // 2 a load, while 7 also divide to 2, and 2 * 3 = 6 then fails as not steady.
    ResourceCounts cost = {(end.Handles - start.Handles) / loads, (end.Gdi - start.Gdi) / loads,
                           (end.User - start.User) / loads};
    EXPECT_EQ(end.Handles - start.Handles, cost.Handles * loads)
        << "the cost of a load is not steady";
    EXPECT_EQ(end.Gdi - start.Gdi, cost.Gdi * loads) << "the cost of a load is not steady";
    EXPECT_EQ(end.User - start.User, cost.User * loads) << "the cost of a load is not steady";
    printf(
        "one load and unload of the module alone leaves %ld handles, %ld GDI objects, %ld USER "
        "objects\n",
        cost.Handles, cost.Gdi, cost.User);
    return cost;
}

void CSoakWalk::CheckResources(const char *when) {
    // The driver's objects count too: only a healthy driver has the ones it
    // had when the counts were taken.
    if (!m_Counting || !m_DriverModel.Healthy()) return;
    PumpMessages();
    const ResourceCounts &before = m_Baseline;
    const ResourceCounts after = m_Meter.Take();
    // With a baseline of 100 handles, a cost of 2 a load and 3 loads since, 106 are expected.
    // Fewer fail just as more do.
    const ResourceCounts expected = {before.Handles + m_Loads * m_LoadCost.Handles,
                                     before.Gdi + m_Loads * m_LoadCost.Gdi,
                                     before.User + m_Loads * m_LoadCost.User};
    const bool same = expected.Handles == after.Handles && expected.Gdi == after.Gdi &&
                      expected.User == after.User;
    if (!same || m_Step >= m_Options.Steps) {
        printf(
            "resource counts %s (%s), %d loads of the module: handles %ld -> %ld, GDI %ld -> %ld, "
            "USER %ld -> %ld; "
            "the plug-in's hooks: %lu set, %lu still set\n",
            when, m_Meter.Describe().c_str(), m_Loads, before.Handles, after.Handles, before.Gdi,
            after.Gdi, before.User, after.User, static_cast<unsigned long>(m_Hooks.Set()),
            static_cast<unsigned long>(m_Hooks.Live()));
    }
    if (m_Step >= m_Options.Steps) ::testing::Test::RecordProperty("resources", m_Meter.Describe());
    SCOPED_TRACE(std::string("resource counts ") + when + ", since the check at step " +
                 std::to_string(m_LastCheckStep));
    // A count is judged only where the meter says that it has it, though the line above prints all
    // three.
    if (m_Meter.HasHandles()) {
        EXPECT_EQ(expected.Handles, after.Handles)
            << "kernel handles, " << m_LoadCost.Handles << " a load allowed";
    }
    if (m_Meter.HasGdi()) {
        EXPECT_EQ(expected.Gdi, after.Gdi) << "GDI objects";
    }
    if (m_Meter.HasUser()) {
        EXPECT_EQ(expected.User, after.User) << "USER objects";
    }
    if (expected.Handles != after.Handles || expected.Gdi != after.Gdi) {
        std::vector<std::string> now = m_Meter.Inventory();
        std::vector<std::string> was = m_Inventory;
        // set_difference needs both ranges sorted. The comparison is with the inventory taken at
        // the baseline, not with the one at the last check.
        std::sort(now.begin(), now.end());
        std::sort(was.begin(), was.end());
        std::vector<std::string> gone, added;
        std::set_difference(was.begin(), was.end(), now.begin(), now.end(),
                            std::back_inserter(gone));
        std::set_difference(now.begin(), now.end(), was.begin(), was.end(),
                            std::back_inserter(added));
        for (const std::string &line : gone) printf("  gone: %s\n", line.c_str());
        for (const std::string &line : added) printf("  new:  %s\n", line.c_str());
    }
    // Narrows a leak down: the trace of the next check names this step, so the cause lies between
    // the two.
    m_LastCheckStep = m_Step;
}

void CSoakWalk::PrintCounts() const {
    std::string line;
    for (const auto &entry : m_Counts)
        line += "  " + entry.first + " " + std::to_string(entry.second) + "\n";
    printf("the walk went through:\n%s", line.c_str());
}

// --- the walk --------------------------------------------------------------

bool CSoakWalk::IsAvailable(const StepKind &kind) const {
    // A step let through here may rely on what it needs: dialog actions find their window shown,
    // driver data is written to a healthy driver, and chapter files have a folder to go to.
    if (kind.FaultOnly && !m_Options.DriverFaults) return false;
    const StepFunc f = kind.Func;
    const bool healthy = m_DriverModel.Healthy();
    const bool editShown = m_Plugin.Edit.Window && m_Plugin.Edit.Visible;
    const bool selectShown = m_Plugin.Select.Window && m_Plugin.Select.Visible;
    if (f == &CSoakWalk::StepAdd || f == &CSoakWalk::StepDelete || f == &CSoakWalk::StepRetitle ||
        f == &CSoakWalk::StepSave)
        return editShown;
    if (f == &CSoakWalk::StepResize) return selectShown;
    if (f == &CSoakWalk::StepDoubleClick || f == &CSoakWalk::StepSelectItem ||
        f == &CSoakWalk::StepClose)
        return editShown || selectShown;
    if (f == &CSoakWalk::StepSetName || f == &CSoakWalk::StepSetPosition ||
        f == &CSoakWalk::StepSetTime || f == &CSoakWalk::StepAbandon)
        return healthy;
    if (f == &CSoakWalk::StepWriteChapterFile || f == &CSoakWalk::StepEditChapterFile ||
        f == &CSoakWalk::StepWriteGarbage || f == &CSoakWalk::StepDeleteChapterFile)
        return m_FolderExists;
    if (f == &CSoakWalk::StepHeal) return !healthy;
    if (f == &CSoakWalk::StepHold) {
        // Spread over the walk, each one once its share of the steps is done,
        // taking a command, an add and a double click in turn: each meets
        // the held mutex at a different one of the link's operations. A
        // hold that finds no dialog for its action long after it was due
        // takes a command.
        if (!healthy || m_HoldsDone >= m_Options.MutexHolds) return false;
        // With 1000 steps and 3 holds the share is 250, so the holds fall due at steps 250, 500
        // and 750. The first one waits for a suitable dialog until step 375 at the latest and can
        // then run as a command.
        const long long share =
            static_cast<long long>(m_Options.Steps) / (m_Options.MutexHolds + 1);
        const long long due = (m_HoldsDone + 1) * share;
        return m_Step >= due && (CanRunFaultAction(m_HoldsDone % 3) || m_Step >= due + share / 2);
    }
    return true;
}

// Dialog actions count more while a dialog is up, so that its list gets
// long enough to matter before a command or an event takes it away.
int CSoakWalk::WeightNow(const StepKind &kind) const {
    if (!IsAvailable(kind)) return 0;
    const StepFunc f = kind.Func;
    // An "add" rises from 45 to 180 while its dialog is up. Closing is not in this list, so a
    // dialog tends to stay up for more actions.
    const bool dialogAction = f == &CSoakWalk::StepAdd || f == &CSoakWalk::StepDelete ||
                              f == &CSoakWalk::StepRetitle || f == &CSoakWalk::StepSave ||
                              f == &CSoakWalk::StepDoubleClick || f == &CSoakWalk::StepSelectItem ||
                              f == &CSoakWalk::StepResize;
    return dialogAction ? 4 * kind.Weight : kind.Weight;
}

const CSoakWalk::StepKind &CSoakWalk::ChooseStep() {
    // Picks in proportion to weight. With enable at 15, disable at 8 and driver change at 12, a
    // pick of 20 passes enable, leaves 5 and falls within disable's 8. A weight of 0 cannot be
    // hit, since pick stays at 0 or above. Both passes must see the same weights, so WeightNow may
    // not change any state.
    int total = 0;
    for (const StepKind &kind : m_Kinds) total += WeightNow(kind);
    int pick = static_cast<int>(m_Random.Below(static_cast<uint32_t>(total)));
    for (const StepKind &kind : m_Kinds) {
        const int weight = WeightNow(kind);
        if (pick < weight) return kind;
        pick -= weight;
    }
    // Not reached while both passes agree, because pick starts below the total.
    return m_Kinds.front();
}

void CSoakWalk::Note(const std::string &text) {
    // Passed on at once and not at the end of the step, so that the text names the latest action
    // begun if the step fails or hangs.
    m_StepText += "; " + text;
    SetStep(m_StepText);
}

void CSoakWalk::RunStep(const StepKind &kind) {
    Count(std::string("step: ") + kind.Name);
    m_StepText = "step " + std::to_string(m_Step) + ": " + kind.Name;
    m_StateChanged = false;
    SetStep(m_StepText);
    {
        CStepDeadline deadline(
            m_Watchdog, kind.Func == &CSoakWalk::StepHold ? kHoldStepDeadlineMs : kStepDeadlineMs);
        SCOPED_TRACE(m_StepText);
        (this->*kind.Func)();
        // Messages that the action posted have to be worked off before the dialogs are compared.
        PumpMessages();
        // Once something has failed, the model and the plug-in may have parted, and more checks
        // would pile up failures with the same cause. The probe comes after a full check because
        // its command can itself link the plug-in and load chapters, which would cover up a wrong
        // state.
        if (!::testing::Test::HasFailure()) Verify();
        if (!::testing::Test::HasFailure() && m_StateChanged && m_Plugin.Loaded) {
            Probe();
            PumpMessages();
            if (!::testing::Test::HasFailure()) Verify();
        }
    }
    // The text is complete only now, with all that Note added to it. The last 40 are kept for the
    // report in Run.
    m_Recent.push_back(m_StepText);
    if (m_Recent.size() > 40) m_Recent.pop_front();
}

// --- steps: host events ----------------------------------------------------

void CSoakWalk::StepEnable() {
    // All four are nonzero and have to enable the plug-in alike; Disable sends 0.
    const LPARAM params[] = {1, 2, -1, 0x7FFFFFFF};
    Enable(params[m_Random.Below(4)]);
}

void CSoakWalk::StepDisable() { Disable(); }

void CSoakWalk::StepDriverChange() {
    Prepare();
    EXPECT_EQ(1,
              m_Host.SendEvent(TVTest::EVENT_DRIVERCHANGE, static_cast<LPARAM>(m_Random.Next32()),
                               static_cast<LPARAM>(m_Random.Next32())));
    const Observation seen = Observe();
    // A driver change hides the dialogs with whatever was unsaved in them and forgets the
    // recording. The link to the driver stays in the model, so the next command reads the name
    // afresh and loads the chapters from disk.
    if (m_Plugin.Edit.Window && m_Plugin.Edit.Visible) ModelHide(m_Plugin.Edit);
    if (m_Plugin.Select.Window && m_Plugin.Select.Visible) ModelHide(m_Plugin.Select);
    m_Plugin.HasChapters = false;
    m_Plugin.List.clear();
    m_Plugin.IndexInList = false;
    m_Plugin.CurrentFile.clear();
    m_Plugin.FileChanged = false;
    CheckSeek(seen, kNoSeek);
    m_StateChanged = true;
}

void CSoakWalk::StepNext() { Command(1); }
void CSoakWalk::StepPrev() { Command(2); }
void CSoakWalk::StepEditCommand() { Command(3); }
void CSoakWalk::StepSelectCommand() { Command(4); }
// The add command's message box is owned by the host's window. So are the
// plug-in's dialogs, which the catcher would take for boxes: the host's
// window counts only while the command runs.
void CSoakWalk::StepAddCommand() {
    m_Boxes.SetOwners({m_Host.MainWindow()});
    Command(5);
    m_Boxes.SetOwners({m_Plugin.Edit.Window, m_Plugin.Select.Window});
}

void CSoakWalk::StepUnknownCommand() {
    // 0x10001 has the low word of "next chapter".
    const LPARAM ids[] = {0, 6, -1, 100, 0x10001, static_cast<LPARAM>(0x80000000u), 0x7FFFFFFF};
    const LPARAM id = ids[m_Random.Below(sizeof(ids) / sizeof(ids[0]))];
    Note("id " + std::to_string(static_cast<long>(id)));
    // Command still expects the result 1. ModelCommand returns before it catches up, links or
    // reads the name, so an unknown number must leave no trace at all.
    Command(static_cast<int>(id));
}

void CSoakWalk::StepUnknownEvent() {
    const UINT events[] = {1, 2, 3, 5, 6, 12, 14, 99, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    const UINT event = events[m_Random.Below(sizeof(events) / sizeof(events[0]))];
    Note("event " + std::to_string(event));
    Prepare();
    // An unknown event returns 0, whereas enabling, disabling and a driver change return 1.
    EXPECT_EQ(0, m_Host.SendEvent(event, static_cast<LPARAM>(m_Random.Next32()), 0));
    CheckSeek(Observe(), kNoSeek);
}

void CSoakWalk::StepRestart() {
    const int variant = static_cast<int>(m_Random.Below(3));
    // The second operand is reached in a fault walk only, so a plain walk draws no number here.
    const bool breakDriver = m_Options.DriverFaults && m_Random.Chance(700);
    Restart(variant, breakDriver);
}

// --- steps: dialog actions -------------------------------------------------

void CSoakWalk::StepAdd() { Add(); }

void CSoakWalk::StepDelete() {
    Dialog &edit = m_Plugin.Edit;
    // Mode 0 deletes with the selection as it is, 1 picks a row first, and 2 takes the selection
    // away, after which the button must do nothing. Mode 1 on an empty list comes to the same as
    // mode 0.
    const int mode = static_cast<int>(m_Random.Below(3));
    if (mode == 1 && !edit.Items.empty())
        Select(edit, static_cast<int>(m_Random.Below(static_cast<uint32_t>(edit.Items.size()))));
    if (mode == 2) Select(edit, -1);
    Delete();
}

void CSoakWalk::StepRetitle() {
    Dialog &edit = m_Plugin.Edit;
    if (!edit.Items.empty() && m_Random.Chance(600))
        Select(edit, static_cast<int>(m_Random.Below(static_cast<uint32_t>(edit.Items.size()))));
    SetTitle(RandomTitle(m_Random, false), m_Random.Chance(850));
}

void CSoakWalk::StepSave() { Save(); }

void CSoakWalk::StepDoubleClick() {
    const bool edit = m_Plugin.Edit.Window && m_Plugin.Edit.Visible;
    const bool select = m_Plugin.Select.Window && m_Plugin.Select.Visible;
    // A number is drawn only when both dialogs are up; otherwise the one that is shown is used.
    const bool useEdit = edit && (!select || m_Random.Chance(500));
    DoubleClick(useEdit ? m_Plugin.Edit : m_Plugin.Select,
                useEdit ? IDC_CHAPTER_LIST : IDC_SELECT_LIST, static_cast<int>(m_Random.Below(3)));
}

void CSoakWalk::StepSelectItem() {
    const bool edit = m_Plugin.Edit.Window && m_Plugin.Edit.Visible;
    const bool select = m_Plugin.Select.Window && m_Plugin.Select.Visible;
    Dialog &dialog = edit && (!select || m_Random.Chance(500)) ? m_Plugin.Edit : m_Plugin.Select;
    const int count = static_cast<int>(dialog.Items.size());
    Select(dialog,
           count == 0 || m_Random.Chance(150) ? -1 : static_cast<int>(m_Random.Below(count)));
}

void CSoakWalk::StepResize() {
    // Very small, ordinary and very large sizes. The small ones can push the computed list size
    // below 0, where it has to stop at 0.
    const int ranges[][2] = {{1, 60}, {150, 900}, {1200, 2500}};
    const int *range = ranges[m_Random.Below(3)];
    const int mode = static_cast<int>(m_Random.Below(5));
    // Drawn in a statement of its own, because C++ does not fix the order in which arguments are
    // evaluated: two draws in one call could swap width and height between compilers.
    const int width = m_Random.Between(range[0], range[1]);
    Resize(mode, width, m_Random.Between(range[0], range[1]));
}

void CSoakWalk::StepClose() {
    const bool edit = m_Plugin.Edit.Window && m_Plugin.Edit.Visible;
    const bool select = m_Plugin.Select.Window && m_Plugin.Select.Visible;
    Close(edit && (!select || m_Random.Chance(500)) ? m_Plugin.Edit : m_Plugin.Select);
}

// --- steps: driver data and files ------------------------------------------

void CSoakWalk::StepSetName() {
    const size_t index = m_Random.Below(static_cast<uint32_t>(m_Recordings.size()));
    SetName(index, m_Random.Chance(500));
    // When this comes out false no probe follows, and the new name waits for some later command to
    // find it.
    m_StateChanged = m_Random.Chance(500);
}

void CSoakWalk::StepSetPosition() {
    ULONGLONG position = RandomPosition(m_Random);
    const Chapters &pool =
        !m_Plugin.List.empty() && m_Random.Chance(600) ? m_Plugin.List : m_Plugin.Edit.Items;
    if (!pool.empty() && m_Random.Chance(600)) {
        // Places the driver on a chapter, one past it or one before it, as adding ~0ull wraps
        // round to minus one. The next and previous commands compare strictly, so these are the
        // edges. The other three offsets make an add land on the chapter or one off: 1000 +
        // 2096952 is stored as 1000 again.
        const ULONGLONG at = PositionOf(pool[m_Random.Below(static_cast<uint32_t>(pool.size()))]);
        const ULONGLONG offsets[] = {0, 1, ~0ull, kAddBackOff, kAddBackOff + 1, kAddBackOff - 1};
        position = at + offsets[m_Random.Below(6)];
    }
    SetPosition(position);
}

void CSoakWalk::StepSetTime() { SetTime(RandomTime(m_Random)); }

void CSoakWalk::StepWriteChapterFile() {
    const std::vector<std::wstring> paths = ChapterPaths();
    const std::wstring &path = paths[m_Random.Below(static_cast<uint32_t>(paths.size()))];
    WriteFile(path, RandomChapterFile(m_Random, RandomChapters(m_Random, 10, false)));
}

void CSoakWalk::StepEditChapterFile() {
    const std::vector<std::wstring> paths = ChapterPaths();
    const std::wstring &path = paths[m_Random.Below(static_cast<uint32_t>(paths.size()))];
    const DiskFile *file = FindFile(path);
    Chapters chapters = file ? file->Expected : Chapters();
    // The new file is a small change to what a load of the old one gives. The cap keeps repeated
    // edits from growing the list without end.
    if (chapters.size() > 40) chapters.resize(40);
    const Chapters extra = RandomChapters(m_Random, 2, false);
    switch (m_Random.Below(4)) {
    case 0:
        chapters.insert(chapters.end(), extra.begin(), extra.end());
        break;
    case 1:
        if (!chapters.empty())
            chapters.erase(chapters.begin() +
                           m_Random.Below(static_cast<uint32_t>(chapters.size())));
        break;
    case 2:
        if (!chapters.empty())
            chapters[m_Random.Below(static_cast<uint32_t>(chapters.size()))].m_Text =
                RandomTitle(m_Random, false);
        break;
    default:
        // Flipping random bits of the low half moves a chapter without sorting the list again, so
        // files with positions out of order come up too.
        if (!chapters.empty())
            chapters[m_Random.Below(static_cast<uint32_t>(chapters.size()))].m_PosLow ^=
                m_Random.Next32();
        break;
    }
    WriteFile(path, RandomChapterFile(m_Random, chapters));
}

void CSoakWalk::StepWriteGarbage() {
    const std::vector<std::wstring> paths = ChapterPaths();
    const std::wstring &path = paths[m_Random.Below(static_cast<uint32_t>(paths.size()))];
    // Kept to lists a dialog fills quickly; the hostile-file suite takes the
    // large ones.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A file above 262144 bytes is passed over without being written. One that yields more
        // than 200 chapters is written and then overwritten by the next attempt. After eight
        // misses the small file below settles it, so the list stays short in any case.
        const HostileFile file = RandomHostileFile(m_Random, false);
        if (file.Bytes.size() > 256 * 1024) continue;
        WriteFile(path, file.Bytes);
        Note(file.Kind);
        if (FindFile(path)->Expected.size() <= 200) return;
    }
    WriteFile(path, "[Settings]\r\nCount=1\r\nText_0=garbage fallback\r\n");
}

void CSoakWalk::StepDeleteChapterFile() {
    const std::vector<std::wstring> paths = ChapterPaths();
    const std::wstring &path = paths[m_Random.Below(static_cast<uint32_t>(paths.size()))];
    Note(Narrow(path.substr(m_ChapterFolder.size() + 1)));
    ::DeleteFileW(path.c_str());
    // Deleting a file that was not there changes nothing, so the plug-in's copy must not be marked
    // as out of date.
    if (FindFile(path) != nullptr) NoteFileChanged(path);
    m_Files.erase(Key(path));
}

void CSoakWalk::StepChapterFolder() {
    if (m_FolderExists) {
        Note("removed");
        testing_support::RemoveTree(m_ChapterFolder);
        // Has to run before the clear, since it goes through the same map. The keys serve as paths
        // here because NoteFileChanged compares through Key, which leaves a key unchanged.
        for (const auto &file : m_Files) NoteFileChanged(file.first);
        m_Files.clear();
        m_FolderExists = false;
    } else {
        Note("made again");
        ASSERT_TRUE(::CreateDirectoryW(m_ChapterFolder.c_str(), nullptr));
        m_FolderExists = true;
    }
}

// --- steps: driver faults --------------------------------------------------

bool CSoakWalk::CanRunFaultAction(int action) const {
    // A command links the plug-in by itself, but the dialog actions do not. Without a link they
    // would not wait for the mutex, and the fault would go unmet. The double click also needs a
    // selected row, or it ends before its first wait.
    const Dialog &edit = m_Plugin.Edit;
    const Dialog &select = m_Plugin.Select;
    switch (action) {
    case 0:
        return true;
    case 1:
        return m_Plugin.Linked && edit.Window && edit.Visible;
    default:
        return m_Plugin.Linked && ((edit.Window && edit.Visible && edit.Selected >= 0) ||
                                   (select.Window && select.Visible && select.Selected >= 0));
    }
}

void CSoakWalk::RunFaultAction(int action) {
    if (!CanRunFaultAction(action)) action = 0;
    Dialog &edit = m_Plugin.Edit;
    if (action == 0) {
        const int id = m_Random.Between(1, 4);
        Note("command " + std::to_string(id));
        // The caller has done Prepare already, while the mutex was still in order.
        Command(id, true);
    } else if (action == 1) {
        Note("add");
        Add();
    } else {
        const bool useEdit = edit.Window && edit.Visible && edit.Selected >= 0;
        Note(useEdit ? "double click in the edit dialog" : "double click in the select dialog");
        DoubleClick(useEdit ? edit : m_Plugin.Select, useEdit ? IDC_CHAPTER_LIST : IDC_SELECT_LIST,
                    2);
    }
}

void CSoakWalk::StepAbandon() {
    ++m_FaultsDone;
    // Has to come before the mutex is abandoned: from then until the plug-in's first wait, Prepare
    // leaves the block alone.
    Prepare();
    const int scribble = static_cast<int>(m_Random.Below(4));
    const size_t recording = m_Random.Below(static_cast<uint32_t>(m_Recordings.size()));
    const ULONGLONG position = RandomPosition(m_Random);
    Note("scribble " + std::to_string(scribble));
    // The dying holder may leave a half-written block behind.
    const bool owned = m_Driver.AbandonMutex([&] {
        // The value 1 writes the name, 2 the position, 3 both, and 0 leaves the block as it was.
        // The new name and position were drawn beforehand whatever the value is, so the number of
        // draws does not depend on it.
        if (scribble & 1) SetName(recording, false);
        if (scribble & 2) SetPosition(position);
    });
    ASSERT_TRUE(owned);
    m_DriverModel.AbandonPending = true;
    Note("then");
    RunFaultAction(static_cast<int>(m_Random.Below(3)));
    // The first PluginWait in the action's model clears the flag and reports a failed wait. Still
    // set here, it would mean that the action reached no wait and the fault tested nothing.
    EXPECT_FALSE(m_DriverModel.AbandonPending) << "the action waited for the mutex";
    m_StateChanged = true;
}

void CSoakWalk::StepHold() {
    // Read before the count goes up, so it is the action that IsAvailable tested. The holds take
    // command, add, double click and then command again.
    const int action = m_HoldsDone % 3;
    ++m_HoldsDone;
    ++m_FaultsDone;
    Prepare();
    const std::vector<BYTE> before = m_Driver.RawSnapshot();
    ASSERT_TRUE(m_Driver.HoldMutex());
    m_DriverModel.Holding = true;
    Note("during");
    RunFaultAction(action);
    // Read while the hold is still on, so a difference can only come from a write made without the
    // mutex.
    const std::vector<BYTE> after = m_Driver.RawSnapshot();
    m_Driver.LetGoOfMutex();
    m_DriverModel.Holding = false;
    EXPECT_TRUE(before == after) << "the block changed while the driver held its mutex";
    m_StateChanged = true;
}

void CSoakWalk::StepHeal() {
    Note("objects " + std::to_string(m_DriverModel.Objects) + ", mapping " +
         std::to_string(m_DriverModel.MappingSize));
    // A named section keeps the size it was made with, so one that is too short must be destroyed
    // before a full one can take its place. Where objects are merely missing, Create is called
    // with the remaining ones still there.
    if (m_DriverModel.MappingSize != 0 && m_DriverModel.MappingSize < CFakeDriver::BLOCK_SIZE)
        m_Driver.Destroy();
    ASSERT_TRUE(m_Driver.Create());
    m_DriverModel.Objects = CFakeDriver::OBJECT_ALL;
    m_DriverModel.MappingSize = CFakeDriver::BLOCK_SIZE;
    InitBlock();
    // The model links the plug-in at the next command and not at the repair itself. The probe that
    // this flag brings on is such a command.
    m_StateChanged = true;
}

void CSoakWalk::BreakDriver() {
    ++m_FaultsDone;
    // Restart calls this with the module unloaded. A handle still open in the plug-in would keep
    // the old named objects alive, and the next load could find them.
    m_Driver.Destroy();
    m_DriverModel.Block.clear();
    // The first five sets each lack at least one object. The sixth has all three, but choice 5
    // gives it a mapping of between 4 and BLOCK_SIZE - 1 bytes, too short for the block.
    const DWORD subsets[] = {0,
                             CFakeDriver::OBJECT_MAPPING,
                             CFakeDriver::OBJECT_MAPPING | CFakeDriver::OBJECT_MUTEX,
                             CFakeDriver::OBJECT_MUTEX | CFakeDriver::OBJECT_EVENT,
                             CFakeDriver::OBJECT_MAPPING | CFakeDriver::OBJECT_EVENT,
                             CFakeDriver::OBJECT_ALL};
    const int choice = static_cast<int>(m_Random.Below(6));
    m_DriverModel.Objects = subsets[choice];
    m_DriverModel.MappingSize = 0;
    if (choice == 5) {
        // A file-backed section keeps a size below a page exactly.
        const DWORD size = static_cast<DWORD>(m_Random.Between(4, CFakeDriver::BLOCK_SIZE - 1));
        Note("a mapping of " + std::to_string(size) + " bytes");
        ASSERT_TRUE(m_Driver.Create(CFakeDriver::OBJECT_ALL, size, CFakeDriver::Backing::File));
        m_DriverModel.MappingSize = size;
    } else {
        Note("driver objects " + std::to_string(subsets[choice]));
        if (subsets[choice] != 0) {
            ASSERT_TRUE(m_Driver.Create(subsets[choice]));
        }
        if (subsets[choice] & CFakeDriver::OBJECT_MAPPING)
            m_DriverModel.MappingSize = CFakeDriver::BLOCK_SIZE;
    }
}

// --- plug-in actions -------------------------------------------------------

void CSoakWalk::Enable(LPARAM param) {
    Note("enable " + std::to_string(static_cast<long>(param)));
    Prepare();
    EXPECT_EQ(1, m_Host.SendEvent(TVTest::EVENT_PLUGINENABLE, param,
                                  static_cast<LPARAM>(m_Random.Next32())));
    const Observation seen = Observe();
    // A second enable finds the dialogs already made and must leave them alone, with their lists
    // and whatever is shown.
    if (!m_Plugin.Enabled) {
        m_Plugin.Enabled = true;
        FindDialogs();
    }
    CheckSeek(seen, kNoSeek);
}

void CSoakWalk::FindDialogs() {
    const std::vector<HWND> windows = m_Host.OwnedWindows();
    ASSERT_EQ(2u, windows.size()) << "enabling makes both dialogs";
    Dialog &edit = m_Plugin.Edit;
    Dialog &select = m_Plugin.Select;
    edit = Dialog();
    select = Dialog();
    // The order of the windows is not relied on; a dialog is known by the list control it
    // contains.
    edit.Window = FindWithControl(windows, IDC_CHAPTER_LIST);
    select.Window = FindWithControl(windows, IDC_SELECT_LIST);
    ASSERT_TRUE(edit.Window && select.Window && edit.Window != select.Window);
    edit.List = ::GetDlgItem(edit.Window, IDC_CHAPTER_LIST);
    select.List = ::GetDlgItem(select.Window, IDC_SELECT_LIST);
    // Resize works out later sizes from the difference to these, so they must be taken right after
    // the dialogs are made and before anything resizes them.
    select.DialogClient0 = ClientSize(select.Window);
    select.ListWindow0 = WindowSize(select.List);
    select.ListWindow = WindowSize(select.List);
    m_Boxes.SetOwners({edit.Window, select.Window});
}

void CSoakWalk::Disable() {
    Note("disable");
    Prepare();
    EXPECT_EQ(1, m_Host.SendEvent(TVTest::EVENT_PLUGINENABLE, 0, 0));
    const Observation seen = Observe();
    // The dialogs go, but the recording, its chapters and the link stay in the model, so a later
    // enable goes on from them. Disabling twice changes nothing, and the event still returns 1.
    if (m_Plugin.Enabled) {
        m_Plugin.Enabled = false;
        m_Plugin.Edit = Dialog();
        m_Plugin.Select = Dialog();
    }
    CheckSeek(seen, kNoSeek);
}

// 0: disable, then finalise; 1: finalise while enabled; 2: unload without
// finalising (the detach deletes the object).
void CSoakWalk::Restart(int variant, bool breakDriver) {
    Note("restart variant " + std::to_string(variant));
    if (variant == 0 && m_Plugin.Enabled) Disable();
    if (variant != 2) {
        EXPECT_EQ(TRUE, m_Host.Finalize());
        EXPECT_TRUE(m_Host.OwnedWindows().empty()) << "finalising destroys both dialogs";
        EXPECT_EQ(0u, m_Hooks.Live()) << "finalising removes the keyboard hook";
        // The module is finalised but still loaded, just as it was when the baseline was taken. An
        // unload without finalising has no such moment, so variant 2 goes without this check.
        CheckResources("after finalising");
    }
    m_Host.Unload();
    EXPECT_TRUE(m_Host.OwnedWindows().empty()) << "unloading destroys both dialogs";
    EXPECT_EQ(0u, m_Hooks.Live()) << "unloading removes the keyboard hook";
    ModelReset();
    if (breakDriver) BreakDriver();
    LoadPlugin();
    m_StateChanged = true;
}

void CSoakWalk::Command(int id, bool prepared) {
    if (!prepared) Prepare();
    // The plug-in handles the command somewhere between the two readings. ModelPrevious works with
    // that span because the exact moment is not known.
    const DWORD before = ::GetTickCount();
    const LRESULT result = m_Host.Command(id);
    const DWORD after = ::GetTickCount();
    EXPECT_EQ(1, result) << "command " << id;
    PumpMessages();
    // Observed before the model's turn, because ModelCommand needs the seek that was seen and may
    // clear AbandonPending, by which Observe decides whether the block can be read.
    const Observation seen = Observe();
    CheckSeek(seen, ModelCommand(id, before, after, seen));
}

// What the command must have asked of the driver; the previous-chapter
// command's rule depends on the tick count, which only the seek it posted
// tells exactly.
CSoakWalk::Seek CSoakWalk::ModelCommand(int id, DWORD before, DWORD after,
                                        const Observation &seen) {
    if (id < 1 || id > 5) return kNoSeek;
    // A select dialog catches up with its file even when no driver can be linked. Then comes the
    // link, and after it the name, which takes a wait of its own.
    ModelCatchUp();
    if (!ModelEnsureLinked()) return kNoSeek;
    ModelUpdateCurrentFile();
    if (id == 5) {
        ModelAddCommand();
        return kNoSeek;
    }
    if (id == 3 || id == 4) {
        ModelToggle(id == 3 ? m_Plugin.Edit : m_Plugin.Select);
        return kNoSeek;
    }
    // One wait reads the position and a second posts the seek. If only the second fails, the index
    // still moves but no request is expected.
    if (!m_Plugin.HasChapters || !PluginWait()) return kNoSeek;
    const ULONGLONG position = PositionInBlock();
    const bool posts = PluginWait();
    if (id == 1) return ModelNext(position, posts);
    Seek seenSeek = kNoSeek;
    if (seen.Readable && seen.Signalled && seen.Fields.Action == CFakeDriver::ACTION_SEEK)
        seenSeek = Seek{true, seen.Fields.PosLow, seen.Fields.PosHigh};
    return ModelPrevious(position, posts, before, after, seenSeek);
}

void CSoakWalk::ModelToggle(Dialog &dialog) {
    if (dialog.Window && dialog.Visible) {
        ModelHide(dialog);
    } else if (!m_Plugin.CurrentFile.empty()) {
        // Path and recording are fixed when the dialog opens and stay so when the driver goes on
        // to another recording; add, save and double click go by them later. With no recording
        // known, nothing opens.
        dialog.FilePath = ChapterPathFor(m_Plugin.CurrentFile);
        dialog.Recording = m_Plugin.CurrentFile;
        if (dialog.Window) ModelShow(dialog);
    }
}

CSoakWalk::Seek CSoakWalk::ModelNext(ULONGLONG position, bool posts) {
    const Chapters &list = m_Plugin.List;
    // Takes the first chapter in list order that lies strictly after the position, which need not
    // be the nearest in an unsorted file: with 100, 300, 200 and position 150 it is 300. When none
    // lies after, the index stays as it was.
    for (size_t i = 0; i < list.size(); ++i) {
        if (PositionOf(list[i]) > position) {
            m_Plugin.IndexCandidates.assign(1, static_cast<int>(i));
            m_Plugin.IndexInList = true;
            return posts ? SeekTo(PositionOf(list[i])) : kNoSeek;
        }
    }
    return kNoSeek;
}

// Which rule ran depends on when m_LastPrevTick was taken, which the walk
// knows only to within the span of that command: every outcome that the
// span allows is a candidate, and the seek seen picks among them.
CSoakWalk::Seek CSoakWalk::ModelPrevious(ULONGLONG position, bool posts, DWORD before, DWORD after,
                                         const Seek &seenSeek) {
    const Chapters &list = m_Plugin.List;
    // The shortest and the longest time that can have passed. If the last command ran between
    // ticks 1000 and 1016 and this one between 5990 and 6020, they are 4974 and 5020, so both
    // rules are possible. The unsigned subtraction stays right when the tick count wraps.
    const DWORD soonest = before - m_Plugin.PrevTickHi;
    const DWORD latest = after - m_Plugin.PrevTickLo;
    const bool canStep = soonest <= kPrevWindowMs;
    const bool canSearch = latest > kPrevWindowMs;
    struct Outcome {
        Seek Target;
        int Index;
    };
    std::vector<Outcome> outcomes;
    for (int current : m_Plugin.IndexCandidates) {
        // An index of another list, or outside this one, is not stepped by.
        const bool inList =
            m_Plugin.IndexInList && current >= 0 && current < static_cast<int>(list.size());
        // Within the window the command goes one back from the index: from 2 to 1. From index 0 it
        // goes to position 0, whatever position chapter 0 has.
        if (canStep && inList) {
            Outcome o = {SeekTo(0), 0};
            if (current != 0) {
                o.Index = current - 1;
                o.Target = SeekTo(PositionOf(list[o.Index]));
            }
            outcomes.push_back(o);
        }
        if (canSearch || (canStep && !inList)) {
            Outcome o = {SeekTo(0), 0};
            // Searches from the end for a position strictly below the present one: with 100, 200,
            // 300 and position 250 it finds 200 at index 1. Where none lies below, the target
            // stays 0 with index 0.
            for (size_t i = list.size(); i-- > 0;) {
                if (PositionOf(list[i]) < position) {
                    o.Target = SeekTo(PositionOf(list[i]));
                    o.Index = static_cast<int>(i);
                    break;
                }
            }
            outcomes.push_back(o);
        }
    }
    std::vector<int> indices;
    Seek expected = kNoSeek;
    for (const Outcome &o : outcomes) {
        const Seek target = posts ? o.Target : kNoSeek;
        // More than one index can survive. With 100, 100, 300, index 1 and position 250, stepping
        // gives index 0 and searching gives index 1, and both seek to 100. Both stay candidates
        // until a later seek tells them apart.
        if (!SameSeek(target, seenSeek)) continue;
        expected = target;
        if (std::find(indices.begin(), indices.end(), o.Index) == indices.end())
            indices.push_back(o.Index);
    }
    if (indices.empty()) {
        std::ostringstream out;
        out << "previous chapter from " << position << " gave " << Text(seenSeek) << "; expected";
        for (const Outcome &o : outcomes)
            out << " [" << Text(o.Target) << ", index " << o.Index << "]";
        out << " (index was";
        for (int c : m_Plugin.IndexCandidates) out << " " << c;
        out << "; " << soonest << " to " << latest << " ms since the last; list " << Describe(list)
            << ")";
        ADD_FAILURE() << out.str();
        // Handing back the seek that was seen keeps CheckSeek from reporting the same mismatch a
        // second time.
        return seenSeek;
    }
    Count(!canSearch ? "previous: by index"
          : !canStep ? "previous: by position"
                     : "previous: either rule");
    m_Plugin.IndexCandidates = indices;
    m_Plugin.IndexInList = true;
    // The ticks move with this command alone; a next-chapter command, an add or a double click
    // leaves them as they are.
    m_Plugin.PrevTickLo = before;
    m_Plugin.PrevTickHi = after;
    return expected;
}

void CSoakWalk::Add() {
    Prepare();
    dialog_driver::Command(m_Plugin.Edit.Window, IDC_ADD);
    PumpMessages();
    const Observation seen = Observe();
    // The button does not link the plug-in. Without a link nothing is added and no box is
    // expected.
    if (m_Plugin.Linked) ModelButtonAdd();
    CheckSeek(seen, kNoSeek);
}

// The name, then the time, then the position, each under a hold of its own;
// a wait that fails adds nothing, and no second wait follows it. A dialog
// left on another recording than the one played says so and adds nothing.
void CSoakWalk::ModelButtonAdd() {
    if (!PluginWait()) return;
    const std::wstring name = NameInBlock();
    if (name.empty() || name != m_Plugin.Edit.Recording) {
        Count("add: another recording played, message box");
        Note("add: not played");
        ++m_ExpectedBoxes;
        return;
    }
    // The waits for the time and the position. The || stops at the first one that fails, and that
    // matters: PluginWait changes the model, so the number of calls has to match the plug-in's
    // waits.
    if (!PluginWait() || !PluginWait()) return;
    ModelDialogAdd(PlayingPointChapter(), false);
}

void CSoakWalk::ModelDialogAdd(const CChapterInfo &chapter, bool once) {
    Dialog &edit = m_Plugin.Edit;
    // The add command refuses a second chapter at the same time, while the button takes it. A new
    // chapter has no title yet, which is why the box is cleared when it becomes the selected one.
    if (once && Contains(edit.Items, chapter)) {
        Count("add command: listed already");
        return;
    }
    size_t index = 0;
    InsertByPosition(edit.Items, chapter, &index);
    edit.Selected = static_cast<int>(index);
    edit.TitleBox.clear();
    Note("added at " + std::to_string(index) + " of " + std::to_string(edit.Items.size()));
}

CChapterInfo CSoakWalk::PlayingPointChapter() {
    // Position and time are read under separate waits in the plug-in. Both callers have made those
    // two waits successfully before they come here.
    const ULONGLONG driverPos = PositionInBlock();
    const ULONGLONG position = driverPos >= kAddBackOff ? driverPos - kAddBackOff : 0;
    CChapterInfo chapter;
    chapter.m_PosLow = static_cast<DWORD>(position);
    chapter.m_PosHigh = static_cast<DWORD>(position >> 32);
    chapter.m_Time = DwordInBlock(CFakeDriver::OFFSET_CURTIME);
    return chapter;
}

void CSoakWalk::InsertByPosition(Chapters &list, const CChapterInfo &chapter, size_t *pIndex) {
    // Goes in front of the first chapter with a greater position, and so behind any equal ones
    // before it. In an unsorted list that is not a full ordering: 250 put into 100, 300, 200 gives
    // 100, 250, 300, 200.
    size_t index = 0;
    while (index < list.size() && PositionOf(list[index]) <= PositionOf(chapter)) ++index;
    list.insert(list.begin() + index, chapter);
    if (pIndex) *pIndex = index;
}

// Into the edit dialog while it is up on the recording played; otherwise
// into the chapter file as it is on disk, saved at once, and a select dialog
// on that file shows it.
void CSoakWalk::ModelAddCommand() {
    if (m_Plugin.CurrentFile.empty()) {
        Note("add: no recording");
        return;
    }
    // These two waits are for the time and the position. The name needs none here, because
    // ModelUpdateCurrentFile has just read it.
    if (!PluginWait() || !PluginWait()) {
        Note("add: driver not read");
        return;
    }
    Dialog &edit = m_Plugin.Edit;
    // Goes by the recording and not by the chapter file. D:\rec\news.ts and E:\b\news.m2ts share
    // news.ini, yet a dialog opened on one does not take an add for the other; that chapter goes
    // straight to the file.
    if (edit.Window && edit.Visible && edit.Recording == m_Plugin.CurrentFile) {
        Note("add: into the edit dialog");
        ModelDialogAdd(PlayingPointChapter(), true);
        return;
    }
    if (edit.Window && edit.Visible) Count("add command: edit dialog on another recording");
    const CChapterInfo chapter = PlayingPointChapter();
    const std::wstring path = ChapterPathFor(m_Plugin.CurrentFile);
    const DiskFile *file = path.empty() ? nullptr : FindFile(path);
    Chapters list = file ? file->Expected : Chapters();
    if (!path.empty() && Contains(list, chapter)) {
        Count("add command: in the file already");
        Note("add: in the file");
        return;
    }
    if (path.empty()) {
        Count("add command: cannot save, message box");
        Note("add: cannot save");
        ++m_ExpectedBoxes;
        return;
    }
    if (!m_FolderExists) Count("add command: the chapter folder made again");
    m_FolderExists = true;
    InsertByPosition(list, chapter, nullptr);
    DiskFile written;
    // The bytes come from what the plug-in wrote and the chapters from the model. VerifyDisk holds
    // the following steps to these bytes.
    EXPECT_TRUE(testing_support::ReadBytes(path, written.Bytes)) << "the add wrote the file";
    written.Expected = SavedForm(list);
    m_Files[Key(path)] = written;
    m_Plugin.HasChapters = true;
    m_Plugin.List = written.Expected;
    m_Plugin.IndexInList = false;
    Count("add command: saved");
    Note("add: saved " + std::to_string(list.size()));
    Dialog &select = m_Plugin.Select;
    if (select.Window && select.Visible && Key(select.FilePath) == Key(path)) ModelRefresh(select);
}

void CSoakWalk::Delete() {
    Dialog &edit = m_Plugin.Edit;
    Prepare();
    dialog_driver::Command(edit.Window, IDC_DELETE);
    PumpMessages();
    const Observation seen = Observe();
    const int index = edit.Selected;
    if (index >= 0) {
        edit.Items.erase(edit.Items.begin() + index);
        // The selection moves up one row: deleting row 2 of three selects row 1. Deleting row 0
        // keeps row 0, where the next chapter now stands, or leaves -1 when the list is empty.
        if (index > 0)
            edit.Selected = index - 1;
        else
            edit.Selected = edit.Items.empty() ? -1 : 0;
        // The last chapter gone, the box shows no title.
        edit.TitleBox = edit.Selected >= 0 ? edit.Items[edit.Selected].m_Text : std::wstring();
        Note("deleted " + std::to_string(index));
    }
    CheckSeek(seen, kNoSeek);
}

void CSoakWalk::SetTitle(const std::wstring &title, bool press) {
    Dialog &edit = m_Plugin.Edit;
    Note("title '" + Short(title) + (press ? "', set" : "', not set"));
    SetText(edit.Window, IDC_TITLE, title);
    edit.TitleBox = title;
    // Without a press the text stays in the box and belongs to no chapter. Selecting another row
    // replaces it.
    if (!press) return;
    Prepare();
    dialog_driver::Command(edit.Window, IDC_SET);
    PumpMessages();
    const Observation seen = Observe();
    if (edit.Selected >= 0) edit.Items[edit.Selected].m_Text = edit.TitleBox.substr(0, kTitleUnits);
    CheckSeek(seen, kNoSeek);
}

// What a load of a saved list gives: a high half of all ones stands for a
// missing "PosHigh" key and reads back as 0; line breaks become spaces.
Chapters CSoakWalk::SavedForm(const Chapters &items) {
    Chapters saved = items;
    for (CChapterInfo &c : saved) {
        if (c.m_PosHigh == 0xFFFFFFFFu) c.m_PosHigh = 0;
        for (wchar_t &ch : c.m_Text)
            if (ch == L'\r' || ch == L'\n') ch = L' ';
    }
    return saved;
}

void CSoakWalk::Save() {
    Dialog &edit = m_Plugin.Edit;
    const std::wstring path = edit.FilePath;
    Prepare();
    dialog_driver::Command(edit.Window, IDOK);
    PumpMessages();
    const Observation seen = Observe();
    // The chapter folder is made again where it is missing.
    const bool saves = !path.empty();
    if (saves && !m_FolderExists) Count("save: the chapter folder made again");
    if (saves) m_FolderExists = true;
    Note(std::string(saves ? "saves " : "cannot save ") + std::to_string(edit.Items.size()) +
         " chapters");
    Count(saves ? (edit.Items.empty() ? "save: empty list" : "save: written")
                : "save: refused, message box");
    if (saves) {
        // The chapters that the walk put in the file since the dialog read it
        // stay, after the dialog's own.
        Chapters merged = edit.Items;
        // Say the dialog read A and B and deleted B, and C came into the file meanwhile. The file
        // still holds all three: B is in edit.Read and stays deleted, while C is in neither list
        // and is merged in. A title does not count in the comparison, so the dialog's title wins
        // over one changed on disk.
        const DiskFile *now = FindFile(path);
        auto listed = [](const Chapters &list, const CChapterInfo &c) {
            return std::any_of(list.begin(), list.end(), [&](const CChapterInfo &l) {
                return l.m_Time == c.m_Time && PositionOf(l) == PositionOf(c);
            });
        };
        for (const CChapterInfo &c : now ? now->Expected : Chapters()) {
            if (listed(edit.Read, c) || listed(edit.Items, c)) continue;
            Count("save: a chapter the walk wrote meanwhile kept");
            InsertByPosition(merged, c, nullptr);
        }
        const Chapters saved = SavedForm(merged);
        // Saving an empty list leaves no file behind, so VerifyDisk has to find it gone.
        if (saved.empty()) {
            m_Files.erase(Key(path));
        } else {
            DiskFile file;
            EXPECT_TRUE(testing_support::ReadBytes(path, file.Bytes))
                << "the save wrote the chapter file";
            file.Expected = saved;
            m_Files[Key(path)] = file;
            CheckSavedFile(path, merged);
        }
        // The plug-in keeps them only when they belong to the recording it
        // follows.
        const std::wstring own =
            m_Plugin.CurrentFile.empty() ? std::wstring() : ChapterPathFor(m_Plugin.CurrentFile);
        // Recordings can share a chapter file, so the paths decide and not the names. The list is
        // replaced, and the old index is no longer stepped by.
        if (!own.empty() && Key(own) == Key(path)) {
            m_Plugin.HasChapters = true;
            m_Plugin.List = saved;
            m_Plugin.IndexInList = false;
        } else {
            Count("save: another recording's file");
        }
        ModelHide(edit);
        Dialog &select = m_Plugin.Select;
        if (select.Window && select.Visible && Key(select.FilePath) == Key(path)) {
            Count("save: the select dialog shows it");
            ModelRefresh(select);
        }
    } else {
        // A refused save changes neither the list nor the disk: the dialog stays up with all its
        // chapters.
        ++m_ExpectedBoxes;
    }
    CheckSeek(seen, kNoSeek);
}

// The file just saved, read the way the plug-in reads it and, separately,
// key by key through the system's profile functions: complete, with every
// key of every chapter.
void CSoakWalk::CheckSavedFile(const std::wstring &path, const Chapters &items) {
    const Chapters saved = SavedForm(items);
    const Chapters loaded = LoadReference(path);
    EXPECT_TRUE(SameChapters(saved, loaded))
        << "saved " << Describe(saved) << "\nloaded " << Describe(loaded);
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr,
                                 path.c_str());  // drops the system's cached copy
    // The default of 0xFFFF tells a missing "Count" from a count of 0.
    EXPECT_EQ(static_cast<UINT>(saved.size()),
              ::GetPrivateProfileIntW(L"Settings", L"Count", 0xFFFF, path.c_str()));
    for (size_t i = 0; i < saved.size() && !::testing::Test::HasFailure(); ++i) {
        const std::wstring n = std::to_wstring(i);
        EXPECT_EQ(std::to_wstring(items[i].m_Time), ProfileString(path, L"Time_" + n)) << i;
        EXPECT_EQ(std::to_wstring(items[i].m_PosLow), ProfileString(path, L"PosLow_" + n)) << i;
        // Compared with items and not with saved: a high half of all ones stands in the file as
        // 4294967295, and it is the load that turns it into 0. The title below is compared with
        // saved, because its line breaks are replaced before they reach the file.
        EXPECT_EQ(std::to_wstring(items[i].m_PosHigh), ProfileString(path, L"PosHigh_" + n)) << i;
        EXPECT_TRUE(saved[i].m_Text == ProfileString(path, L"Text_" + n)) << "title " << i;
    }
}

// mode 0: a double click on an item, which the click first selects; 1: on
// empty space, with nothing selected; 2: on an item, the selection as it is.
void CSoakWalk::DoubleClick(Dialog &dialog, int listId, int mode) {
    const int count = static_cast<int>(dialog.Items.size());
    int index = count > 0 ? static_cast<int>(m_Random.Below(count)) : -1;
    if (mode == 0 && index >= 0) Select(dialog, index);
    if (mode == 1) {
        Select(dialog, -1);
        index = -1;
    }
    Note("double click " + std::to_string(index));
    Prepare();
    // In mode 2 the row in the notification and the selected row can differ. The model goes by
    // dialog.Selected, so a plug-in that took the notification's row would show a wrong seek here.
    NotifyDoubleClick(dialog.Window, listId, index);
    PumpMessages();
    const Observation seen = Observe();
    Seek expected = kNoSeek;
    // The name read at the click, then the seek: a dialog left on another
    // recording says so and seeks nothing.
    if (dialog.Selected >= 0 && m_Plugin.Linked && PluginWait()) {
        const std::wstring name = NameInBlock();
        if (name.empty() || name != dialog.Recording) {
            Count("double click: another recording played, message box");
            ++m_ExpectedBoxes;
        } else {
            if (PluginWait()) expected = SeekTo(PositionOf(dialog.Items[dialog.Selected]));
            // Set even when the seek itself could not be posted. Index 0 means that a
            // previous-chapter command within the window goes to position 0, whichever row was
            // clicked.
            m_Plugin.IndexCandidates.assign(1, 0);
            m_Plugin.IndexInList = true;
        }
    }
    CheckSeek(seen, expected);
}

// index -1 takes the selection away.
void CSoakWalk::Select(Dialog &dialog, int index) {
    Prepare();
    if (index < 0) {
        ClearSelection(dialog.List);
    } else {
        dialog_driver::Select(dialog.List, index);
    }
    PumpMessages();
    const Observation seen = Observe();
    // The box follows a real change of row in the edit dialog. Selecting the same row again or
    // clearing the selection leaves whatever was typed there.
    if (index >= 0 && index != dialog.Selected && &dialog == &m_Plugin.Edit)
        dialog.TitleBox = dialog.Items[index].m_Text;
    dialog.Selected = index;
    CheckSeek(seen, kNoSeek);
}

// 0: the window resized; 1: minimised; 2: maximised to a size; 3: another
// size type; 4: restored to a size.
void CSoakWalk::Resize(int mode, int width, int height) {
    Dialog &select = m_Plugin.Select;
    const auto formula = [&](int w, int h) {
        // The list grows and shrinks by as much as the dialog's client area. If the list was
        // 300x200 in a client area of 320x240, a client area of 420x340 gives 400x300. A result
        // below 0 becomes 0.
        SIZE size = {select.ListWindow0.cx + w - select.DialogClient0.cx,
                     select.ListWindow0.cy + h - select.DialogClient0.cy};
        if (size.cx < 0) size.cx = 0;
        if (size.cy < 0) size.cy = 0;
        return size;
    };
    Note("mode " + std::to_string(mode) + ", " + std::to_string(width) + "x" +
         std::to_string(height));
    Prepare();
    SIZE expected = select.ListWindow;
    bool either = false;
    SIZE alternative = expected;
    if (mode == 0) {
        // SetWindowPos takes the outer size, frame included, and the system may limit it, so the
        // client size is read back and not derived from width and height.
        const SIZE before = ClientSize(select.Window);
        ::SetWindowPos(select.Window, nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const SIZE after = ClientSize(select.Window);
        // Modes 2 and 4 announce a size that the window does not have, so the list may not fit the
        // real client area. If a call like this one then changes nothing, the list may stay as it
        // was or be fitted again, and both are accepted.
        alternative = formula(after.cx, after.cy);
        if (after.cx != before.cx || after.cy != before.cy)
            expected = alternative;
        else
            either = true;  // no size change: the system may or may not say so
    } else {
        // These modes send the message alone and the window keeps its size. Restored and maximised
        // have to be followed by the numbers in the message; minimised, SIZE_MAXSHOW and
        // SIZE_MAXHIDE must leave the list as it is.
        const WPARAM types[] = {SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_MAXSHOW,
                                SIZE_RESTORED};
        const WPARAM type =
            mode == 3 ? (m_Random.Chance(500) ? SIZE_MAXSHOW : SIZE_MAXHIDE) : types[mode];
        ::SendMessageW(select.Window, WM_SIZE, type, MAKELPARAM(width, height));
        if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) expected = formula(width, height);
    }
    PumpMessages();
    const SIZE now = WindowSize(select.List);
    const bool matches = (now.cx == expected.cx && now.cy == expected.cy) ||
                         (either && now.cx == alternative.cx && now.cy == alternative.cy);
    EXPECT_TRUE(matches) << "list window " << now.cx << "x" << now.cy << ", expected "
                         << expected.cx << "x" << expected.cy;
    // The next call starts from the size that was seen, since either of two sizes may have been
    // right.
    select.ListWindow = now;
    CheckSeek(Observe(), kNoSeek);
}

void CSoakWalk::Close(Dialog &dialog) {
    Note(&dialog == &m_Plugin.Edit ? "the edit dialog" : "the select dialog");
    Prepare();
    CloseBox(dialog.Window);
    const Observation seen = Observe();
    ModelHide(dialog);
    CheckSeek(seen, kNoSeek);
}

// A next-chapter command from a position picked to show whether the
// plug-in's chapters are the ones the model holds.
void CSoakWalk::Probe() {
    m_StepText += "; probe";
    SetStep(m_StepText);
    if (m_DriverModel.Healthy()) {
        ULONGLONG position = RandomPosition(m_Random);
        const Chapters &list = m_Plugin.List;
        if (!list.empty() && m_Random.Chance(800)) {
            position = PositionOf(list[m_Random.Below(static_cast<uint32_t>(list.size()))]);
            // From one before a chapter, that chapter itself must be the next one; from its exact
            // position it must be passed over. The test for 0 keeps the subtraction from wrapping
            // round to the highest position.
            if (position > 0 && m_Random.Chance(700)) --position;
        }
        SetPosition(position);
    }
    // Sent to a broken driver too, where it must post nothing and still return 1.
    Command(1);
}

// --- the driver's side -----------------------------------------------------

void CSoakWalk::Prepare() {
    // An untouched request can be told from a written one only if this ran before the action. With
    // the mutex held or abandoned the walk stays away, because a wait of its own would block or
    // use up the abandonment meant for the plug-in.
    if (!m_DriverModel.Healthy() || m_DriverModel.Holding || m_DriverModel.AbandonPending) return;
    ASSERT_TRUE(m_Driver.SetRequestFields(kSentinel));
    PutDword(CFakeDriver::OFFSET_ACTION, kSentinel.Action);
    PutDword(CFakeDriver::OFFSET_SEEKPOS_LOW, kSentinel.PosLow);
    PutDword(CFakeDriver::OFFSET_SEEKPOS_HIGH, kSentinel.PosHigh);
}

CSoakWalk::Observation CSoakWalk::Observe() {
    Observation seen;
    seen.Readable =
        m_DriverModel.Healthy() && !m_DriverModel.Holding && !m_DriverModel.AbandonPending;
    // The signal is taken even when the block cannot be read, so that it is not put down to the
    // next action. A broken driver may have no event at all, hence the first test.
    seen.Signalled = m_Driver.HasEvent() && m_Driver.ConsumeSignal();
    seen.Fields = kSentinel;
    if (seen.Readable) {
        EXPECT_TRUE(m_Driver.GetRequestFields(seen.Fields));
        EXPECT_TRUE(m_Driver.Snapshot(seen.Block));
    }
    return seen;
}

void CSoakWalk::CheckSeek(const Observation &seen, const Seek &expected) {
    if (expected.Posted) Count("seek requests");
    if (!seen.Readable) {
        EXPECT_FALSE(expected.Posted) << "model: a seek without the driver";
        EXPECT_FALSE(seen.Signalled) << "the event was signalled without the mutex";
        return;
    }
    const CFakeDriver::SeekRequest want =
        expected.Posted
            ? CFakeDriver::SeekRequest{CFakeDriver::ACTION_SEEK, expected.Low, expected.High}
            : kSentinel;
    EXPECT_EQ(expected.Posted, seen.Signalled) << "expected " << Text(expected);
    EXPECT_TRUE(want.Action == seen.Fields.Action && want.PosLow == seen.Fields.PosLow &&
                want.PosHigh == seen.Fields.PosHigh)
        << "request fields " << seen.Fields.Action << ", " << seen.Fields.PosHigh << ":"
        << seen.Fields.PosLow << "; expected " << Text(expected);
    // The expected request goes into the mirror before the whole blocks are compared. Where the
    // fields matched above, whatever still differs was written outside them.
    PutDword(CFakeDriver::OFFSET_ACTION, want.Action);
    PutDword(CFakeDriver::OFFSET_SEEKPOS_LOW, want.PosLow);
    PutDword(CFakeDriver::OFFSET_SEEKPOS_HIGH, want.PosHigh);
    if (seen.Block != m_DriverModel.Block) {
        size_t at = 0;
        while (at < seen.Block.size() && at < m_DriverModel.Block.size() &&
               seen.Block[at] == m_DriverModel.Block[at])
            ++at;
        ADD_FAILURE()
            << "the block differs from what the driver and the requests left, first at byte " << at;
    }
}

void CSoakWalk::PutDword(DWORD offset, DWORD value) {
    // The mirror is empty after a failed write or with a broken driver. The value is then dropped,
    // and the empty mirror differs from the block at the next check.
    if (m_DriverModel.Block.size() < offset + 4) return;
    memcpy(&m_DriverModel.Block[offset], &value, 4);
}

DWORD CSoakWalk::DwordInBlock(DWORD offset) const {
    DWORD value = 0;
    // There is no size check here, unlike in PutDword. Callers come after a PluginWait that
    // succeeded; that needs a link, and a link is made only to a healthy driver.
    memcpy(&value, &m_DriverModel.Block[offset], 4);
    return value;
}

ULONGLONG CSoakWalk::PositionInBlock() const {
    return MakePosition(DwordInBlock(CFakeDriver::OFFSET_CURPOS_LOW),
                        DwordInBlock(CFakeDriver::OFFSET_CURPOS_HIGH));
}

std::wstring CSoakWalk::NameInBlock() const {
    std::wstring name;
    // A field without a terminator ends after 201 units, so the last unit of the field is not
    // read, whether it holds a letter or a null.
    for (DWORD i = 0; i < kNameReadUnits; ++i) {
        WCHAR unit;
        memcpy(&unit, &m_DriverModel.Block[CFakeDriver::OFFSET_FILENAME + i * 2], 2);
        if (unit == L'\0') break;
        name.push_back(unit);
    }
    return name;
}

void CSoakWalk::SetName(size_t recording, bool raw) {
    const std::wstring &name = m_Recordings[recording].Name;
    WCHAR units[CFakeDriver::FILENAME_UNITS] = {};
    bool written;
    // The raw form matters only for names that fill the field; a shorter one takes the other
    // branch even when raw is set. copy adds no terminator, but units starts as zeros and is
    // mirrored whole, so what an earlier, longer name left behind is expected to be cleared.
    if (raw && name.size() >= CFakeDriver::FILENAME_UNITS) {
        // All 202 units, no terminator.
        name.copy(units, CFakeDriver::FILENAME_UNITS);
        written = m_Driver.WriteFileNameRaw(units, CFakeDriver::FILENAME_UNITS);
    } else {
        name.copy(units, CFakeDriver::FILENAME_UNITS - 1);
        written = m_Driver.SetFileName(name);
    }
    memcpy(&m_DriverModel.Block[CFakeDriver::OFFSET_FILENAME], units, sizeof(units));
    if (!written) m_DriverModel.Block.clear();  // shows as a failure at the next check
    Note("name " + std::to_string(recording) + (raw ? " raw" : ""));
}

void CSoakWalk::SetPosition(ULONGLONG position) {
    const DWORD low = static_cast<DWORD>(position), high = static_cast<DWORD>(position >> 32);
    if (!m_Driver.SetPosition(low, high)) m_DriverModel.Block.clear();
    PutDword(CFakeDriver::OFFSET_CURPOS_LOW, low);
    PutDword(CFakeDriver::OFFSET_CURPOS_HIGH, high);
    Note("position " + std::to_string(position));
}

void CSoakWalk::SetTime(DWORD time) {
    if (!m_Driver.SetTime(time)) m_DriverModel.Block.clear();
    PutDword(CFakeDriver::OFFSET_CURTIME, time);
}

// Whether one of the plug-in's waits for the driver's mutex obtains it.
bool CSoakWalk::PluginWait() {
    // One call stands for one wait of the plug-in, so the model must make as many calls, in the
    // same order. An abandoned mutex fails one wait and lets the next succeed; a held one fails
    // them all until the step lets go.
    if (!m_Plugin.Linked || m_DriverModel.Holding) return false;
    if (m_DriverModel.AbandonPending) {
        m_DriverModel.AbandonPending = false;  // the wait took it over and gave it back
        return false;
    }
    return true;
}

// --- the plug-in's model ---------------------------------------------------

bool CSoakWalk::ModelEnsureLinked() {
    // Tried at commands only. Once made, the link lasts until ModelReset.
    if (!m_Plugin.Linked && m_DriverModel.Healthy()) m_Plugin.Linked = true;
    return m_Plugin.Linked;
}

void CSoakWalk::ModelUpdateCurrentFile() {
    const bool read = PluginWait();
    const std::wstring name = read ? NameInBlock() : std::wstring();
    // A name that could not be read counts like an empty one: the recording and its chapters are
    // dropped, and a later command that can read the name loads them again.
    if (name.empty()) {
        m_Plugin.CurrentFile.clear();
        m_Plugin.FileChanged = false;
        m_Plugin.HasChapters = false;
        m_Plugin.List.clear();
        m_Plugin.IndexInList = false;
        return;
    }
    // The comparison is exact. NEWS.TS after news.ts therefore loads the same file once more,
    // while two long names that differ past unit 201 count as no change.
    if (name == m_Plugin.CurrentFile && !m_Plugin.FileChanged) return;
    if (name == m_Plugin.CurrentFile) Count("file written from outside: chapters read again");
    // IndexCandidates keeps its old numbers, but with this flag off ModelPrevious searches by
    // position and does not step by them.
    m_Plugin.IndexInList = false;
    m_Plugin.FileChanged = false;
    const std::wstring path = ChapterPathFor(name);
    const DiskFile *file = path.empty() ? nullptr : FindFile(path);
    m_Plugin.HasChapters = file != nullptr;
    m_Plugin.List = file ? file->Expected : Chapters();
    // Set even when there is no chapter file, so that a dialog can be opened for a recording that
    // has none yet.
    m_Plugin.CurrentFile = name;
    Count(file ? "file change: chapters loaded" : "file change: no chapter file");
    Note("loads " + std::to_string(m_Plugin.List.size()));
}

void CSoakWalk::ModelShow(Dialog &dialog) {
    const DiskFile *file = dialog.FilePath.empty() ? nullptr : FindFile(dialog.FilePath);
    dialog.Items = file ? file->Expected : Chapters();
    // What the file held when the dialog read it. Save needs this to tell a chapter deleted in the
    // dialog from one that came into the file later.
    dialog.Read = dialog.Items;
    dialog.Selected = dialog.Items.empty() ? -1 : 0;
    // With an empty list the title box keeps the text it had.
    if (&dialog == &m_Plugin.Edit && !dialog.Items.empty())
        dialog.TitleBox = dialog.Items[0].m_Text;
    dialog.Visible = true;
    dialog.FileChanged = false;
    Count(dialog.Items.empty() ? "dialog shown: empty" : "dialog shown: with chapters");
    Note("shows " + std::to_string(dialog.Items.size()));
}

// The chapter at the same time and position nearest to the row it had; when
// it is gone, the one that took its row, or the last.
void CSoakWalk::ModelRefresh(Dialog &dialog) {
    const int was = dialog.Selected;
    // A copy, because ModelShow is about to replace the list it comes from.
    const CChapterInfo selected = was >= 0 ? dialog.Items[was] : CChapterInfo();
    ModelShow(dialog);
    // Nothing was selected before, so the choice made by ModelShow stands: the first row, or none
    // in an empty list.
    if (was < 0) return;
    int found = -1;
    for (int i = 0; i < static_cast<int>(dialog.Items.size()); ++i) {
        const CChapterInfo &c = dialog.Items[i];
        if (c.m_Time != selected.m_Time || PositionOf(c) != PositionOf(selected)) continue;
        // Only a strictly nearer row replaces the one found, so of two at the same distance the
        // upper wins: from row 3, matches at 2 and 4 give 2. With no match, row 3 of a list now
        // two long becomes row 1.
        if (found < 0 || std::abs(i - was) < std::abs(found - was)) found = i;
    }
    if (found >= 0) {
        Count("dialog refreshed: selected chapter kept");
        dialog.Selected = found;
    } else if (!dialog.Items.empty()) {
        Count("dialog refreshed: selected chapter gone");
        dialog.Selected = std::min(was, static_cast<int>(dialog.Items.size()) - 1);
    }
}

void CSoakWalk::ModelCatchUp() {
    Dialog &select = m_Plugin.Select;
    // The edit dialog has no part in this. It keeps its own list and takes up the file's new
    // chapters when it saves.
    if (!select.Window || !select.Visible || !select.FileChanged) return;
    Count("select dialog: caught up with its file");
    ModelRefresh(select);
}

void CSoakWalk::NoteFileChanged(const std::wstring &path) {
    const std::wstring own =
        m_Plugin.CurrentFile.empty() ? std::wstring() : ChapterPathFor(m_Plugin.CurrentFile);
    // This only sets marks. The recording is read again, and the select dialog refreshed, at the
    // next known command. A hidden dialog can be marked too; ModelShow clears that when it reads
    // the file.
    if (!own.empty() && Key(own) == Key(path)) m_Plugin.FileChanged = true;
    for (Dialog *pDialog : {&m_Plugin.Edit, &m_Plugin.Select})
        if (!pDialog->FilePath.empty() && Key(pDialog->FilePath) == Key(path))
            pDialog->FileChanged = true;
}

void CSoakWalk::ModelHide(Dialog &dialog) {
    // The title box, the path and the recording stay as they were; the last two are set again when
    // the dialog is next opened.
    dialog.Items.clear();
    dialog.Selected = -1;
    dialog.Visible = false;
}

std::wstring CSoakWalk::ChapterPathFor(const std::wstring &name) const {
    for (const Recording &r : m_Recordings) {
        // Case counts here and the first match decides. An empty result stands for a recording
        // that can have no chapter file, which makes a save or an add command end in a message
        // box.
        const std::wstring read = r.Name.substr(0, kNameReadUnits);
        if (read == name)
            return r.ChapterFile.empty() ? std::wstring() : m_ChapterFolder + L"\\" + r.ChapterFile;
    }
    ADD_FAILURE() << "the plug-in's file name is none the walk gave: " << Narrow(name);
    return std::wstring();
}

std::wstring CSoakWalk::Key(const std::wstring &path) {
    std::wstring key = path;
    // Folds A to Z only, so other letters must be spelled alike wherever a path is built. A key
    // still opens its file, because Windows ignores case in file names by default, and VerifyDisk
    // depends on that.
    for (wchar_t &c : key)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    return key;
}

const CSoakWalk::DiskFile *CSoakWalk::FindFile(const std::wstring &path) const {
    const auto it = m_Files.find(Key(path));
    return it == m_Files.end() ? nullptr : &it->second;
}

std::vector<std::wstring> CSoakWalk::ChapterPaths() const {
    std::vector<std::wstring> paths;
    std::vector<std::wstring> keys;
    for (const Recording &r : m_Recordings) {
        if (r.ChapterFile.empty()) continue;
        const std::wstring path = m_ChapterFolder + L"\\" + r.ChapterFile;
        // Five of the recordings lead to news.ini. It is listed once, in its first spelling, so a
        // random pick is even over the files and not over the recordings.
        if (std::find(keys.begin(), keys.end(), Key(path)) != keys.end()) continue;
        keys.push_back(Key(path));
        paths.push_back(path);
    }
    return paths;
}

void CSoakWalk::WriteFile(const std::wstring &path, const std::string &bytes) {
    ASSERT_TRUE(testing_support::WriteBytes(path, bytes));
    DiskFile file;
    file.Bytes = bytes;
    // LoadReference settles which chapters these bytes stand for, damaged files included, and the
    // plug-in has to come to the same list.
    file.Expected = LoadReference(path);
    Note(Narrow(path.substr(m_ChapterFolder.size() + 1)) + " with " +
         std::to_string(file.Expected.size()));
    m_Files[Key(path)] = file;
    NoteFileChanged(path);
}

// --- checks ----------------------------------------------------------------

void CSoakWalk::Verify() {
    // Probing an abandoned mutex would take it over, and the plug-in would no longer meet the
    // fault. With a wait of 0 ms the check fails at once if the mutex was left held.
    if (m_Driver.HasMutex() && !m_DriverModel.AbandonPending) {
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), m_Driver.ProbeMutex(0))
            << "the mutex is free between steps";
    }
    if (m_DriverModel.Healthy()) {
        std::vector<BYTE> block;
        EXPECT_TRUE(m_Driver.Snapshot(block));
        EXPECT_TRUE(block == m_DriverModel.Block)
            << "the block holds what the driver and the requests left";
    }
    // A running total that includes the warm-up, not a count for this step. A box that was missed
    // or came twice shows at the first check after it.
    EXPECT_EQ(m_ExpectedBoxes, m_Boxes.Count()) << "message boxes";
    EXPECT_EQ(m_Plugin.Loaded && m_Plugin.Enabled ? 1u : 0u, m_Hooks.Live())
        << "one keyboard hook while the plug-in is enabled, none otherwise";
    VerifyDisk();
    if (m_Plugin.Loaded) {
        const std::vector<HWND> windows = m_Host.OwnedWindows();
        if (m_Plugin.Enabled) {
            EXPECT_EQ(2u, windows.size());
            VerifyDialog(m_Plugin.Edit, "edit dialog", true);
            VerifyDialog(m_Plugin.Select, "select dialog", false);
        } else {
            EXPECT_TRUE(windows.empty()) << "no dialog while disabled";
        }
    }
}

void CSoakWalk::VerifyDialog(const Dialog &dialog, const char *name, bool hasTitleBox) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(::IsWindow(dialog.Window));
    EXPECT_EQ(dialog.Visible, ::IsWindowVisible(dialog.Window) != FALSE);
    const int count = ItemCount(dialog.List);
    // An ASSERT, because the loop below indexes Items by the control's count. A hidden dialog has
    // to be empty, since ModelHide clears the model's list.
    ASSERT_EQ(static_cast<int>(dialog.Items.size()), count);
    EXPECT_EQ(dialog.Selected, SelectedItem(dialog.List));
    for (int i = 0; i < count; ++i) {
        const CChapterInfo &want = dialog.Items[i];
        const std::unique_ptr<CChapterInfo> pItem = ItemChapter(dialog.List, i);
        ASSERT_TRUE(pItem != nullptr) << "item " << i << " owns no chapter";
        std::wstring time;
        FormatTime(want.m_Time, time);
        const bool same = pItem->m_PosLow == want.m_PosLow && pItem->m_PosHigh == want.m_PosHigh &&
                          pItem->m_Time == want.m_Time && pItem->m_Text == want.m_Text;
        EXPECT_TRUE(same) << "item " << i << ": " << pItem->m_PosHigh << ":" << pItem->m_PosLow
                          << "@" << pItem->m_Time << " '" << Short(pItem->m_Text) << "', expected "
                          << want.m_PosHigh << ":" << want.m_PosLow << "@" << want.m_Time << " '"
                          << Short(want.m_Text) << "'";
        const std::wstring timeColumn = ItemText(dialog.List, i, 0),
                           titleColumn = ItemText(dialog.List, i, 1);
        EXPECT_TRUE(timeColumn == time)
            << "time column of item " << i << ": '" << Short(timeColumn) << "'";
        // The list control leaves an item's text alone when the new one
        // compares equal to it by the locale's collation, which ignores
        // some characters (U+FFFD, U+FEFF, U+00AD): retitling "\uFFFD" to ""
        // leaves "\uFFFD" showing while the chapter holds "".
        const bool sameToTheList = ::lstrcmpW(titleColumn.c_str(), want.m_Text.c_str()) == 0;
        EXPECT_TRUE(titleColumn == want.m_Text || sameToTheList)
            << "title column of item " << i << ": '" << Short(titleColumn) << "', expected '"
            << Short(want.m_Text) << "'";
        if (::testing::Test::HasFailure()) return;
    }
    if (hasTitleBox) {
        const std::wstring box = dialog_driver::Text(dialog.Window, IDC_TITLE);
        EXPECT_TRUE(box == dialog.TitleBox)
            << "title box '" << Short(box) << "', expected '" << Short(dialog.TitleBox) << "'";
    }
}

void CSoakWalk::VerifyDisk() {
    EXPECT_EQ(m_FolderExists, IsFolder(m_ChapterFolder)) << "the chapter folder";
    if (!m_FolderExists) return;
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((m_ChapterFolder + L"\\*").c_str(), &data);
    size_t found = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            ++found;
            EXPECT_TRUE(m_Files.count(Key(m_ChapterFolder + L"\\" + name)) == 1)
                << "a file the walk did not expect: " << Narrow(name);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    // The loop above found nothing unknown, and equal numbers mean that nothing known is missing.
    EXPECT_EQ(m_Files.size(), found) << "files in the chapter folder";
    for (const auto &entry : m_Files) {
        std::string bytes;
        const std::wstring &key = entry.first;
        // Catches a change to a file that the step had no business with, such as a save that
        // touched another recording's chapters.
        EXPECT_TRUE(testing_support::ReadBytes(key, bytes) && bytes == entry.second.Bytes)
            << "chapter file changed: " << Narrow(key);
    }
}

}  // namespace soak

// A seeded random walk through the host boundary: the real plug-in DLL in
// the test host, the stand-in driver in this process, chapter files on disk,
// and a model of what the plug-in must have made of every step. After each
// step the walk checks the plug-in's answers, the driver's block and mutex,
// the chapter files and both dialogs against the model; at the end, the
// process's resource counts against where they started.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "SoakFiles.h"
#include "SoakSupport.h"
#include "fakedriver/FakeDriver.h"
#include "support/HookCensus.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestFiles.h"
#include "testhost/TestHost.h"

namespace soak {

struct WalkOptions {
    uint64_t Seed;
    int Steps;
    // Faults of the driver's side: the mutex abandoned, the objects missing
    // or the mapping too small after a restart, and MutexHolds holds past
    // the plug-in's wait (each costs 10 s a wait).
    bool DriverFaults;
    int MutexHolds;
};

class CSoakWalk {
public:
    explicit CSoakWalk(const WalkOptions &options);
    virtual ~CSoakWalk();
    CSoakWalk(const CSoakWalk &) = delete;
    CSoakWalk &operator=(const CSoakWalk &) = delete;

    // Warms up, takes the resource counts, walks, finalises and compares the
    // counts. Failures go to GoogleTest; the walk stops at the first.
    void Run();

    // The seed and the sizes, as environment variables.
    std::string Replay() const;
    int HoldsDone() const { return m_HoldsDone; }
    int FaultsDone() const { return m_FaultsDone; }

    struct Seek {
        bool Posted;
        DWORD Low, High;
    };
    struct Recording {
        std::wstring Name;         // as the driver is given it
        std::wstring ChapterFile;  // file name in "Chapter"; empty: the path cannot be formed
    };

private:
    struct Dialog {
        HWND Window;
        HWND List;
        bool Visible;
        std::wstring FilePath;
        // The recording it was shown for, as the command that showed it read
        // the driver's name.
        std::wstring Recording;
        // The chapters as the dialog last read them from its file.
        Chapters Read;
        // The walk wrote its file since the dialog read it.
        bool FileChanged;
        Chapters Items;
        int Selected;
        std::wstring TitleBox;
        SIZE DialogClient0, ListWindow0, ListWindow;
        Dialog()
            : Window(nullptr),
              List(nullptr),
              Visible(false),
              FileChanged(false),
              Selected(-1),
              DialogClient0(),
              ListWindow0(),
              ListWindow() {}
    };
    struct Plugin {
        bool Loaded, Enabled, Linked;
        std::wstring CurrentFile;
        bool HasChapters;
        Chapters List;
        // The values m_CurrentIndex may hold: one, unless a previous-chapter
        // command came so close to the five-second edge that either rule
        // could have run and both gave the same seek.
        std::vector<int> IndexCandidates;
        // The index was set by a jump into the list in memory now; a list
        // replaced since makes previous chapter search by position.
        bool IndexInList;
        // Another program wrote or removed the chapter file of CurrentFile
        // since the plug-in last read or wrote it: the next command reads it.
        bool FileChanged;
        DWORD PrevTickLo, PrevTickHi;  // m_LastPrevTick lies between them
        Dialog Edit, Select;
        Plugin()
            : Loaded(false),
              Enabled(false),
              Linked(false),
              HasChapters(false),
              IndexCandidates(1, 0),
              IndexInList(false),
              FileChanged(false),
              PrevTickLo(0),
              PrevTickHi(0) {}
    };
    struct Driver {
        DWORD Objects;
        DWORD MappingSize;
        std::vector<BYTE> Block;  // what the block must hold, while Healthy()
        bool Holding;
        bool AbandonPending;
        bool Healthy() const {
            return Objects == CFakeDriver::OBJECT_ALL && MappingSize >= CFakeDriver::BLOCK_SIZE;
        }
        Driver() : Objects(0), MappingSize(0), Holding(false), AbandonPending(false) {}
    };
    struct DiskFile {
        std::string Bytes;
        Chapters Expected;  // what a load of it gives
    };
    struct Observation {
        bool Readable;
        bool Signalled;
        CFakeDriver::SeekRequest Fields;
        std::vector<BYTE> Block;
    };

    typedef void (CSoakWalk::*StepFunc)();
    struct StepKind {
        const char *Name;
        int Weight;
        bool FaultOnly;
        StepFunc Func;
    };

    // Set-up, warm-up and the end.
    void StartDriver();
    void InitBlock();
    void LoadPlugin();
    void WarmUp();
    void Finish();
    ResourceCounts CalibrateLoadCost();
    // Compares the counts, in a state like the one they were taken in
    // (the module loaded, the plug-in finalised), with where they started.
    void CheckResources(const char *when);

    // The walk.
    void RunStep(const StepKind &kind);
    const StepKind &ChooseStep();
    bool IsAvailable(const StepKind &kind) const;
    int WeightNow(const StepKind &kind) const;
    void Note(const std::string &text);
    // Tallies what the walk went through, printed at its end.
    void Count(const std::string &what) { ++m_Counts[what]; }
    void PrintCounts() const;
    DWORD StepDeadline() const;

    // Steps: host events.
    void StepEnable();
    void StepDisable();
    void StepDriverChange();
    void StepNext();
    void StepPrev();
    void StepEditCommand();
    void StepSelectCommand();
    void StepAddCommand();
    void StepUnknownCommand();
    void StepUnknownEvent();
    void StepRestart();
    // Steps: dialog actions.
    void StepAdd();
    void StepDelete();
    void StepRetitle();
    void StepSave();
    void StepDoubleClick();
    void StepSelectItem();
    void StepResize();
    void StepClose();
    // Steps: the driver's data and the files on disk.
    void StepSetName();
    void StepSetPosition();
    void StepSetTime();
    void StepWriteChapterFile();
    void StepEditChapterFile();
    void StepWriteGarbage();
    void StepDeleteChapterFile();
    void StepChapterFolder();
    // Steps: driver faults.
    void StepAbandon();
    void StepHold();
    void StepHeal();
    // The action a fault step runs while the mutex is held or abandoned:
    // 0 a command, 1 an add, 2 a double click; false when the state has no
    // dialog for it.
    bool CanRunFaultAction(int action) const;
    void RunFaultAction(int action);

    // Plug-in actions with their model.
    void Enable(LPARAM param);
    void Disable();
    void Restart(int variant, bool breakDriver);
    void Command(int id, bool prepared = false);
    void Add();
    // 追加: the driver's name read now, then the playing point.
    void ModelButtonAdd();
    // The chapter at the playing point into the edit dialog's list; once:
    // not when one at its time is listed.
    void ModelDialogAdd(const CChapterInfo &chapter, bool once);
    void ModelAddCommand();
    // A chapter at the driver's playing point, as the block holds it.
    CChapterInfo PlayingPointChapter();
    // Where a chapter goes in a list: after every one at its position.
    static void InsertByPosition(Chapters &list, const CChapterInfo &chapter, size_t *pIndex);
    void Delete();
    void SetTitle(const std::wstring &title, bool press);
    void Save();
    void DoubleClick(Dialog &dialog, int listId, int mode);
    void Select(Dialog &dialog, int index);
    void Resize(int mode, int width, int height);
    void Close(Dialog &dialog);
    void Probe();

    // Driver access with its model.
    void Prepare();
    Observation Observe();
    void CheckSeek(const Observation &seen, const Seek &expected);
    void SetName(size_t recording, bool raw);
    void SetPosition(ULONGLONG position);
    void SetTime(DWORD time);
    void PutDword(DWORD offset, DWORD value);
    bool PluginWait();
    std::wstring NameInBlock() const;
    ULONGLONG PositionInBlock() const;
    DWORD DwordInBlock(DWORD offset) const;
    void BreakDriver();

    // The plug-in's model.
    Seek ModelCommand(int id, DWORD before, DWORD after, const Observation &seen);
    void ModelToggle(Dialog &dialog);
    Seek ModelNext(ULONGLONG position, bool posts);
    Seek ModelPrevious(ULONGLONG position, bool posts, DWORD before, DWORD after,
                       const Seek &seenSeek);
    bool ModelEnsureLinked();
    void ModelUpdateCurrentFile();
    void ModelShow(Dialog &dialog);
    // A dialog up reads its file again, its selected chapter kept.
    void ModelRefresh(Dialog &dialog);
    // A command reads the select dialog's file again when the walk wrote it
    // since the dialog read it.
    void ModelCatchUp();
    // The walk wrote or removed the file at path.
    void NoteFileChanged(const std::wstring &path);
    void ModelHide(Dialog &dialog);
    void ModelReset();
    void FindDialogs();
    std::wstring ChapterPathFor(const std::wstring &name) const;
    const DiskFile *FindFile(const std::wstring &path) const;
    static std::wstring Key(const std::wstring &path);
    std::vector<std::wstring> ChapterPaths() const;
    void WriteFile(const std::wstring &path, const std::string &bytes);
    void CheckSavedFile(const std::wstring &path, const Chapters &items);
    static Chapters SavedForm(const Chapters &items);

    // Checks after every step.
    void Verify();
    void VerifyDialog(const Dialog &dialog, const char *name, bool hasTitleBox);
    void VerifyDisk();

    WalkOptions m_Options;
    CRandom m_Random;
    testing_support::CTempFolder m_Folder;
    std::wstring m_ChapterFolder;
    std::wstring m_PluginPath;
    std::vector<Recording> m_Recordings;

    CWatchdog m_Watchdog;
    CResourceMeter m_Meter;
    // The hooks the plug-in holds, from its own calls (the system's counts
    // show none under Wine).
    CHookCensus m_Hooks;
    testing_support::CMessageBoxCatcher m_Boxes;
    CTestHost m_Host;
    CFakeDriver m_Driver;

    Plugin m_Plugin;
    Driver m_DriverModel;
    bool m_FolderExists;
    std::map<std::wstring, DiskFile> m_Files;  // by Key()
    int m_ExpectedBoxes;

    int m_Step;
    std::string m_StepText;
    std::deque<std::string> m_Recent;
    bool m_StateChanged;  // the step may have changed what a probe sees
    int m_HoldsDone;
    int m_FaultsDone;
    int m_Loads;                // loads of the module since the counts were taken
    ResourceCounts m_LoadCost;  // what one load and unload of the module alone leaves
    bool m_Counting;
    ResourceCounts m_Baseline;
    std::vector<std::string> m_Inventory;  // when the counts were taken
    int m_LastCheckStep;
    std::vector<StepKind> m_Kinds;
    std::map<std::string, int> m_Counts;
};

}  // namespace soak

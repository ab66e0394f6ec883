// The scripted tour: drives the sandbox the way a user would, one step per
// timer tick so that the windows paint in between, checks what each step
// should have done, takes the screenshots, writes a report and closes the
// sandbox (exit code 0 when every step held).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CSandboxWindow;

class CTour {
public:
    // shotFolder may be empty: no screenshots.
    CTour(CSandboxWindow &window, const std::wstring &reportPath, const std::wstring &shotFolder);
    virtual ~CTour() {}
    CTour(const CTour &) = delete;
    CTour &operator=(const CTour &) = delete;

    void Start();
    // Ends the tour at once, as failed (for a sandbox that could not start).
    void Abort(const std::wstring &reason);

private:
    enum class Result { Done, Wait, Fail };
    struct Step {
        std::wstring Name;
        std::function<Result()> Run;
    };
    struct Added {
        DWORD PosLow;
        DWORD PosHigh;
        DWORD Time;
    };

    void AddSteps();
    void AddChapterSteps(size_t index);
    void AddExportSteps();
    void AddCommandAndImportSteps();
    void AddPickupSteps();
    void AddSkipSteps();
    // Turns chapter skip on or off, by its command, where the settings file
    // says it is not so already.
    Result SetSkip(bool on);
    void AddSettingsSteps();
    static HWND SettingsDialog(CSandboxWindow &w);
    void AddShotSteps(const std::wstring &name, const std::function<HWND()> &window);
    void AddSeekWait(const std::wstring &name, size_t chapter);
    void Tick();
    void Finish(bool completed);
    void WriteReport(bool completed) const;
    Result Fail(const std::wstring &why);
    ULONGLONG ChapterPosition(size_t index) const;

    CSandboxWindow &m_Window;
    std::wstring m_ReportPath;
    std::wstring m_ShotFolder;
    std::vector<Step> m_Steps;
    size_t m_Next;
    DWORD m_Waits;
    DWORD m_StartTick;
    size_t m_SeeksBefore;
    std::vector<Added> m_Added;
    // What the driver reported when the host's add command ran.
    std::vector<Added> m_CommandAdded;
    int m_MenuRetries = 0;
    // Where the tour right-clicks, in the select list's client coordinates.
    POINT m_ClickPoint;
    std::wstring m_ExportPath;
    std::wstring m_Failure;
    bool m_fFinished;
    bool m_fSkipTurnedOn = false;
};

// The plug-in in the test host with the stand-in driver idle, as the
// benchmarks of the host's path drive it: recordings with chapter files of
// their own, the commands, and the dialogs the commands show.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "chapter/ChapterData.h"
#include "fakedriver/FakeDriver.h"
#include "res/resource.h"
#include "testhost/TestHost.h"

namespace bench {

const ULONGLONG kSpacing = 2096952;  // chapters 11,154 packets apart

inline ULONGLONG ChapterPosition(int index) { return static_cast<ULONGLONG>(index + 1) * kSpacing; }

class CBench {
public:
    CBench() : m_Ok(false) {
        WCHAR temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_Folder =
            std::wstring(temp) + L"bench_commands_" + std::to_wstring(::GetCurrentProcessId());
        const std::wstring built = CTestHost::FindBuiltPlugin();
        if (built.empty() || !m_Host.Load(built, m_Folder)) return;
        m_PluginPath = m_Host.PluginPath();
        m_Driver.SetServing(false);
        m_Ok = m_Driver.Create() && Start();
    }
    virtual ~CBench() {
        m_Host.Finalize();
        m_Host.Unload();
        m_Driver.Destroy();
        for (const std::wstring &file : m_Files) ::DeleteFileW(file.c_str());
        ::RemoveDirectoryW((m_Folder + L"\\Chapter").c_str());
        ::DeleteFileW(m_PluginPath.c_str());
        ::RemoveDirectoryW(m_Folder.c_str());
    }
    bool Ok() const { return m_Ok; }

    // A chapter file of count chapters for the recording D:\rec\<name>.ts,
    // titled by their number or, with titleUnits, titles of that length.
    bool WriteChapters(const std::wstring &name, int count, size_t titleUnits = 0) {
        CChapterData chapters;
        for (int i = 0; i < count; ++i) {
            CChapterInfo info;
            info.m_PosLow = static_cast<DWORD>(ChapterPosition(i));
            info.m_PosHigh = static_cast<DWORD>(ChapterPosition(i) >> 32);
            info.m_Time = static_cast<DWORD>(i) * 30000u;
            info.m_Text = L"チャプター " + std::to_wstring(i + 1);
            if (titleUnits > info.m_Text.size()) info.m_Text.resize(titleUnits, L'章');
            chapters.Add(info);
        }
        const std::wstring path = ChapterPath(name);
        m_Files.push_back(path);
        return chapters.Save(path);
    }

    void Play(const std::wstring &name) { m_Driver.SetFileName(L"D:\\rec\\" + name + L".ts"); }
    void At(ULONGLONG position) {
        m_Driver.SetPosition(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32));
    }
    void Command(int id) {
        m_Host.Command(id);
        bench::Pump();
    }
    // A fresh plug-in object: its five-second window starts closed.
    bool Restart() {
        m_Host.Finalize();
        m_Host.Unload();
        return m_Host.LoadInPlace(m_PluginPath) && Start();
    }

    // One command, after setUp (not timed); the painting the command leaves
    // for the message loop is not the command's work and is not timed.
    bench::Work CommandWork(int id, const std::function<void()> &setUp) {
        return bench::Work{[this, setUp] {
                               if (setUp) setUp();
                               bench::Pump();
                           },
                           [this, id] { m_Host.Command(id); }};
    }
    std::wstring ChapterPath(const std::wstring &name) const {
        return m_Folder + L"\\Chapter\\" + name + L".ini";
    }
    // Shows or hides the dialog of command id (3 or 4) while the other one
    // is hidden.
    void SetShown(int id, bool shown) {
        bool visible = false;
        for (HWND hwnd : m_Host.OwnedWindows()) visible = visible || ::IsWindowVisible(hwnd);
        if (visible != shown) Command(id);
    }

    // The recording played from now on, its chapter file loaded by a
    // command as the host's first command after a change of file does.
    void Follow(const std::wstring &name) {
        Play(name);
        Command(1);
    }
    // A chapter file of these bytes for the recording D:\rec\<name>.ts.
    bool WriteFileOf(const std::wstring &name, const std::string &bytes) {
        const std::wstring path = ChapterPath(name);
        m_Files.push_back(path);
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok =
            ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
        ::CloseHandle(file);
        return ok;
    }
    // The window of the edit (command 3) or the select dialog (command 4).
    HWND DialogWindow(int id) const {
        const int control = id == 3 ? IDC_ADD : IDC_SELECT_LIST;
        for (HWND hwnd : m_Host.OwnedWindows())
            if (::GetDlgItem(hwnd, control) != nullptr) return hwnd;
        return nullptr;
    }
    // A click on the dialog's button, as the dialog manager passes it on.
    static void Press(HWND hDlg, int button) {
        ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, button)));
    }
    std::wstring Folder() const { return m_Folder; }
    CTestHost &Host() { return m_Host; }
    // A file the benchmark writes, removed with the rest.
    void AddFile(const std::wstring &path) { m_Files.push_back(path); }
    CFakeDriver &Driver() { return m_Driver; }

private:
    bool Start() { return m_Host.Initialize() == TRUE && m_Host.Enable(true) == 1; }

    bool m_Ok;
    std::wstring m_Folder;
    std::wstring m_PluginPath;
    std::vector<std::wstring> m_Files;
    CTestHost m_Host;
    CFakeDriver m_Driver;
};

}  // namespace bench

// Tavrel_Sandbox.exe [--tour] [--plugins FOLDER] [--screenshots FOLDER]
//
// Without --tour the sandbox waits for its user. The plug-in is copied into
// FOLDER (default: "Plugins" beside the sandbox, as the host keeps its
// plug-ins) and loaded from there, so its chapter files go to FOLDER\Chapter.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <memory>
#include <string>

#include "sandbox/SandboxWindow.h"
#include "sandbox/Tour.h"
#include "sandbox/TourScript.h"

namespace {

// Filled by ParseOptions. ShotFolder stays empty unless --screenshots is given, and wWinMain then
// creates no folder for it.
struct Options {
    bool Tour;
    std::wstring PluginFolder;
    std::wstring ShotFolder;
};

std::wstring DefaultPluginFolder() {
    WCHAR path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    ::PathRemoveFileSpecW(path);
    ::PathAppendW(path, L"Plugins");
    return path;
}

// A relative path is resolved against the current directory. If that fails, the path is used as it
// was given.
std::wstring FullPath(const std::wstring &path) {
    WCHAR full[MAX_PATH] = {};
    if (::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr) == 0) return path;
    return full;
}

// Returns false only with a text in error, which wWinMain shows before it leaves. Parsing stops at
// the first bad option.
bool ParseOptions(Options &options, std::wstring &error) {
    options.Tour = false;
    options.PluginFolder = DefaultPluginFolder();
    int argc = 0;
    LPWSTR *argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // Without an argument list the defaults set above stand.
    if (argv == nullptr) return true;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        const std::wstring arg = argv[i];
        // An option at the very end has no value, so "--plugins" alone fails both value branches
        // and is reported in the last one.
        const bool hasValue = i + 1 < argc;
        if (arg == L"--tour") {
            options.Tour = true;
        } else if (arg == L"--plugins" && hasValue) {
            options.PluginFolder = FullPath(argv[++i]);
        } else if (arg == L"--screenshots" && hasValue) {
            options.ShotFolder = FullPath(argv[++i]);
        } else {
            error = L"Unknown or incomplete option: " + arg +
                    L"\n\nTavrel_Sandbox.exe [--tour] [--plugins FOLDER] [--screenshots FOLDER]";
            ok = false;
        }
    }
    ::LocalFree(argv);
    return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int showCommand) {
    // The track bar's window class must be registered before CSandboxWindow creates its controls.
    INITCOMMONCONTROLSEX icc = {sizeof(icc),
                                ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);

    Options options;
    std::wstring error;
    if (!ParseOptions(options, error)) {
        ::MessageBoxW(nullptr, error.c_str(), L"Tavrel_Chapter sandbox", MB_OK | MB_ICONERROR);
        // Exit code 2 means bad options and 1 means no window; otherwise the message loop's result
        // is returned.
        return 2;
    }
    if (!options.ShotFolder.empty()) ::CreateDirectoryW(options.ShotFolder.c_str(), nullptr);

    CSandboxWindow window;
    // False does not mean that there is no window: it also stands for a plug-in or driver that
    // failed, with the reason in LoadError.
    const bool ready =
        window.Create(options.PluginFolder, options.Tour ? SW_SHOWNORMAL : showCommand);
    if (window.Window() == nullptr) return 1;

    // Declared after window, so it is destroyed before the window it was given.
    std::unique_ptr<CTour> pTour;
    if (options.Tour) {
        pTour.reset(new CTour(window, options.PluginFolder + L"\\" + tour::kReportName,
                              options.ShotFolder));
        if (ready)
            pTour->Start();
        else
            pTour->Abort(window.LoadError());
    } else if (!ready) {
        ::MessageBoxW(window.Window(), window.LoadError().c_str(), L"Tavrel_Chapter sandbox",
                      MB_OK | MB_ICONWARNING);
    }
    return window.RunMessageLoop();
}

// The plug-in's own settings, kept in "Tavrel_Chapter.ini" beside the
// plug-in: whether chapter lists lying beside a recording are taken in by
// themselves, and under which names they are looked for.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win/FileGuard.h"

// Stands for the recording's file name without its extension in a list name.
const WCHAR kRecordingNameField[] = L"{name}";
// The most names kept; more are not read or written.
const size_t kMaxListNames = 16;
// The most skip titles kept, and the longest (a chapter title's longest).
const size_t kMaxSkipTitles = 32;
const size_t kMaxSkipTitleUnits = 1022;

struct CPluginSettings {
    bool m_fPickup = true;
    // Looked for in this order; the first that exists is taken.
    std::vector<std::wstring> m_ListNames = DefaultListNames();
    // Chapters whose titles match one of m_SkipTitles are skipped while
    // playing; off until the user turns it on.
    bool m_fSkip = false;
    std::vector<std::wstring> m_SkipTitles = DefaultSkipTitles();

    static std::vector<std::wstring> DefaultListNames();
    static std::vector<std::wstring> DefaultSkipTitles();
};

// The settings file in the plug-in's folder; empty when it cannot be formed.
std::wstring SettingsFileIn(const std::wstring &pluginFolder);
// The settings file beside module.
std::wstring SettingsFileOf(HMODULE module);

// A list name that can stand beside a recording: not empty, no longer than
// MAX_PATH, no folder, no character a file name cannot hold, and not a
// device's name ("CON", "NUL", "COM1.txt"...).
bool IsListName(const std::wstring &name);
// The name of the list beside recording, for a list name.
std::wstring ListPathFor(const std::wstring &recording, const std::wstring &listName);

// The most bytes of the settings file that are read. The settings take a
// few KiB and the pickup memory at its fullest some 80 KiB; a larger file
// counts as damaged, so that a huge file cannot hold up the host.
const DWORD kMaxSettingsFileBytes = 256 * 1024;

// Everything the settings file keeps.
struct CSettingsFile {
    CPluginSettings m_Settings;
    // The pickup memory, oldest first: the values of section "PickedUp"
    // (keys "List1", "List2"...), each as the pickup makes and reads it.
    std::vector<std::wstring> m_PickedUp;
};

// The file at path, read once and whole. A file that is missing, cannot be
// read or is larger than kMaxSettingsFileBytes gives the defaults and no
// memory; otherwise a value that is missing or damaged keeps its default,
// and the names are all read or all default.
CSettingsFile ReadSettingsFile(const std::wstring &path);

// The one writer of the settings file: replaces it whole with file, in
// UTF-16 with its byte-order mark, through the crash-safe writer, so that a
// crash leaves the old file. A memory value that holds a line break is left
// out, and so are the oldest where the whole would pass
// kMaxSettingsFileBytes. False when it could not be written, with the
// system's error in *pError unless pError is null; the file is then as it
// was.
bool WriteSettingsFile(const std::wstring &path, const CSettingsFile &file,
                       DWORD *pError = nullptr);

// ReadSettingsFile's settings.
CPluginSettings ReadSettings(const std::wstring &path);

// How long the host's thread waits for the settings file's guard (the
// settings dialog's OK, the skip switch): another writer keeps it for one
// read and one write of a small file. Past it the file counts as in use by
// another program.
const DWORD kSettingsGuardWaitMs = 500;

// Every write that keeps a part of the settings file, in whichever process
// and thread: under the file's guard (win/FileGuard.h), waited for up to
// waitMs, the file is read as it stands, change alters what it holds and
// WriteSettingsFile replaces it, so that no writer drops the part another
// wrote in between. False as WriteSettingsFile, also when the guard was not
// had in time (ERROR_SHARING_VIOLATION) or a file is there that cannot be
// read; the file is then as it was.
bool UpdateSettingsFile(const std::wstring &path,
                        const std::function<void(CSettingsFile &file)> &change, DWORD *pError,
                        DWORD waitMs = kFileGuardWaitMs);
// UpdateSettingsFile with these settings and the memory the file holds.
bool WriteSettings(const std::wstring &path, const CPluginSettings &settings,
                   DWORD *pError = nullptr, DWORD waitMs = kFileGuardWaitMs);
// UpdateSettingsFile with this memory and the settings the file holds.
bool WritePickupMemory(const std::wstring &path, const std::vector<std::wstring> &pickedUp,
                       DWORD *pError = nullptr);

// The names as the settings dialog shows them, one a line.
std::wstring JoinListNames(const std::vector<std::wstring> &names);
// The lines of text, blanks around each dropped and empty lines left out.
// False when a line is no list name (bad is then that line) or there are
// more than kMaxListNames; names is then as it was.
bool SplitListNames(const std::wstring &text, std::vector<std::wstring> &names, std::wstring &bad);

// A skip title as the settings keep it: not blank, one line, no blanks
// around it (the profile functions drop them), at most kMaxSkipTitleUnits.
bool IsSkipTitle(const std::wstring &title);
// The lines of text as skip titles, as SplitListNames splits names; false
// when a line is too long (bad is then that line) or there are more than
// kMaxSkipTitles.
bool SplitSkipTitles(const std::wstring &text, std::vector<std::wstring> &titles,
                     std::wstring &bad);

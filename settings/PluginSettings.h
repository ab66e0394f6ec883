// The plug-in's own settings, kept in "Tavrel_Chapter.ini" beside the
// plug-in: whether chapter lists lying beside a recording are taken in by
// themselves, and under which names they are looked for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

// A list name that can stand beside a recording: not empty, no folder, no
// character a file name cannot hold.
bool IsListName(const std::wstring &name);
// The name of the list beside recording, for a list name.
std::wstring ListPathFor(const std::wstring &recording, const std::wstring &listName);

// What path holds; a value that is missing or damaged keeps the default, and
// so does every value of a file that is not there or cannot be read.
CPluginSettings ReadSettings(const std::wstring &path);
// Replaces the file whole, so that a crash leaves the old one. False when it
// could not be written; it is then as it was.
bool WriteSettings(const std::wstring &path, const CPluginSettings &settings);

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

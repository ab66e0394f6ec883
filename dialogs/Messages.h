// The dialogs' message table: every problem the parts below report, and the
// other sentences of the dialogs' message boxes, in Japanese.
#pragma once

#include <windows.h>

#include <string>

#include "report/Problem.h"

// Why, in one line: where in the list it applies ("3 行目: ", "XML の 4 行
// 7 列: "), then the reason with its facts. A problem of the recording names
// the recording; one of a list or a chapter file leaves the file to the
// message around it.
std::wstring ProblemText(const CProblem &problem);

// A save that failed: the file's path on a line of its own, then the reason
// where one is known.
std::wstring SaveFailedMessage(const CProblem &problem);
// The edit dialog could not read its chapter file (path), so its list holds
// none of the file's chapters: said as the dialog shows, and when 保存 is
// refused, since a save would replace those chapters with the list.
std::wstring ReadFailedMessage(const std::wstring &path, const CProblem &problem);
std::wstring SaveRefusedMessage(const std::wstring &path, const CProblem &problem);
// A copy to the clipboard that failed.
std::wstring CopyFailedMessage();
// An export that failed: the file's path on a line of its own.
std::wstring ExportFailedMessage(const std::wstring &path);
// An import that failed: the list's path, then why.
std::wstring ImportFailedMessage(const std::wstring &listPath, const CProblem &problem);
// An import whose chapters (count of them) were all listed already.
std::wstring NothingImportedMessage(const std::wstring &listPath, size_t count);
// A list beside the recording that the pickup could not take in: the list's
// path, then why. Said once for each version of the list.
std::wstring PickupFailedMessage(const std::wstring &listPath, const CProblem &problem);
// The chapters of such a list that could not be saved into chapterFile: the
// chapter file, then why, and that the pickup tries again by itself.
std::wstring PickupNotSavedMessage(const std::wstring &chapterFile, const CProblem &problem);
// A new version of a list whose chapters the pickup saved, left out because
// the user has changed chapterFile since.
std::wstring PickupLeftOutMessage(const std::wstring &listPath, const std::wstring &chapterFile);
// The caption of those boxes.
const WCHAR kPickupCaption[] = L"チャプターリストの取り込み";

// The settings dialog's caption, and the caption of its boxes.
const WCHAR kSettingsCaption[] = L"Tavrel_Chapter の設定";
// A name in the settings that no list could have: the name follows.
std::wstring BadListNameMessage(const std::wstring &name);
// More names than the settings keep.
std::wstring TooManyListNamesMessage();
// A skip title longer than a chapter's title can be: its start follows.
std::wstring LongSkipTitleMessage(const std::wstring &title);
// More skip titles than the settings keep.
std::wstring TooManySkipTitlesMessage();
// Settings that could not be saved: the file's path, then why.
std::wstring SettingsSaveFailedMessage(const CProblem &problem);

// A dialog left on a recording that the driver no longer plays: 追加 and a
// double click have no playing point or seek of that recording to use. The
// recording's path follows.
const WCHAR kNotPlayedAddText[] =
    L"このダイアログに表示している録画は再生中ではないため、チャプターを追加できません。\r\n";
const WCHAR kNotPlayedSeekText[] =
    L"このダイアログに表示している録画は再生中ではないため、チャプターに移動できません。\r\n";
// Between the recording's file name and the dialog's own caption.
const WCHAR kCaptionSeparator[] = L" - ";

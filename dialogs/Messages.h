// What the dialogs say to the user.
#pragma once

#include <windows.h>

// A dialog left on a recording that the driver no longer plays: 追加 and a
// double click have no playing point or seek of that recording to use. The
// recording's path follows.
const WCHAR kNotPlayedAddText[] =
    L"このダイアログに表示している録画は再生中ではないため、チャプターを追加できません。\r\n";
const WCHAR kNotPlayedSeekText[] =
    L"このダイアログに表示している録画は再生中ではないため、チャプターに移動できません。\r\n";
// Between the recording's file name and the dialog's own caption.
const WCHAR kCaptionSeparator[] = L" - ";

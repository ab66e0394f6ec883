// The sandbox's own window at the display scaling the program runs at (96
// DPI, and 144 in the suite's second run): every control is at least as wide
// and as tall as its text needs, as the system draws that kind of control,
// and lies inside the window. The window is made inside the common controls 6
// that the sandbox's manifest asks for, read from the built sandbox, so the
// controls are the ones the sandbox shows.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sandbox/SandboxWindow.h"
#include "support/ListColumns.h"
#include "support/SandboxControls.h"
#include "support/TestFiles.h"

using testing_support::CSandboxControls;
using testing_support::CTempFolder;
using testing_support::PumpMessages;

namespace {

int ExpectedDpi() {
    const char *value = std::getenv("TAVREL_TEST_DPI");
    return value != nullptr ? std::atoi(value) : 96;
}

std::wstring ClassOf(HWND hwnd) {
    WCHAR name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

std::string Utf8(const std::wstring &text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size,
                          nullptr, nullptr);
    return bytes;
}

std::wstring TextOf(HWND hwnd) {
    std::vector<WCHAR> text(::GetWindowTextLengthW(hwnd) + 1);
    ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// A line of text in the control's font, as DrawText lays it out.
SIZE Extent(HWND control, const std::wstring &text, UINT flags) {
    const HDC hdc = ::GetDC(control);
    const HGDIOBJ old =
        ::SelectObject(hdc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT rc = {};
    ::DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rc,
                DT_CALCRECT | DT_SINGLELINE | flags);
    ::SelectObject(hdc, old);
    ::ReleaseDC(control, hdc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

int HalfDigitWidth(HWND control) {
    const HDC hdc = ::GetDC(control);
    const HGDIOBJ old =
        ::SelectObject(hdc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    INT width = 0;
    ::GetCharWidth32W(hdc, L'0', L'0', &width);
    ::SelectObject(hdc, old);
    ::ReleaseDC(control, hdc);
    return width / 2;
}

SIZE ClientSize(HWND hwnd) {
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    return {rc.right, rc.bottom};
}

// What a control of each kind needs beyond its text, as the system draws it:
// a push button its 3-D edge and a pixel of margin on each side; a check box
// its box (12 pixels at 96 DPI and one more), half a digit's gap and a pixel
// each side of the text; a group box's caption starts a few pixels in and
// leaves as much at the right; a drop-down list its arrow button and edges.
struct Need {
    std::wstring what;
    SIZE text;
    SIZE frame;
};

std::vector<Need> NeedsOf(HWND control, int dpi) {
    const std::wstring kind = ClassOf(control);
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    const int edgeX = ::GetSystemMetrics(SM_CXEDGE);
    const int edgeY = ::GetSystemMetrics(SM_CYEDGE);
    std::vector<Need> needs;
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
        const std::wstring text = TextOf(control);
        const SIZE extent = Extent(control, text, 0);
        switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            needs.push_back({text, extent, {2 * (edgeX + 1), 2 * (edgeY + 1)}});
            break;
        case BS_AUTOCHECKBOX:
        case BS_CHECKBOX:
            needs.push_back(
                {text, extent, {::MulDiv(12, dpi, 96) + 1 + HalfDigitWidth(control) + 2, 2}});
            break;
        case BS_GROUPBOX:
            needs.push_back({text, extent, {2 * ::MulDiv(8, dpi, 96), 0}});
            break;
        }
    } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
        const std::wstring text = TextOf(control);
        if (!text.empty())
            needs.push_back(
                {text, Extent(control, text, (style & SS_NOPREFIX) ? DT_NOPREFIX : 0), {0, 0}});
    } else if (_wcsicmp(kind.c_str(), WC_COMBOBOXW) == 0) {
        const LRESULT count = ::SendMessageW(control, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::vector<WCHAR> item(::SendMessageW(control, CB_GETLBTEXTLEN, i, 0) + 1);
            ::SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            const std::wstring text = item.data();
            needs.push_back({text,
                             Extent(control, text, DT_NOPREFIX),
                             {::GetSystemMetrics(SM_CXVSCROLL) + 4 * edgeX, 2 * edgeY}});
        }
    }
    return needs;
}

// Every control whole: inside the window's client area, and holding its text.
void ExpectEveryTextFits(HWND main, const char *state) {
    const int dpi = dialog_driver::WindowDpi(main);
    const SIZE client = ClientSize(main);
    int checked = 0;
    for (HWND control = ::GetWindow(main, GW_CHILD); control != nullptr;
         control = ::GetWindow(control, GW_HWNDNEXT)) {
        RECT rc = {};
        ::GetWindowRect(control, &rc);
        ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT *>(&rc), 2);
        const std::string name = Utf8(ClassOf(control) + L" \"" + TextOf(control) + L"\"");
        EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= client.cx && rc.bottom <= client.cy)
            << state << ": " << name << " at (" << rc.left << ", " << rc.top << ")-(" << rc.right
            << ", " << rc.bottom << ") in a client area of " << client.cx << " by " << client.cy;
        const SIZE size = ClientSize(control);
        for (const Need &need : NeedsOf(control, dpi)) {
            ++checked;
            EXPECT_LE(need.text.cx + need.frame.cx, size.cx)
                << state << ": " << name << " is " << size.cx << " pixels wide; "
                << "\"" << Utf8(need.what) << "\""
                << " takes " << need.text.cx << " and the control " << need.frame.cx << " more";
            EXPECT_LE(need.text.cy + need.frame.cy, size.cy)
                << state << ": " << name << " is " << size.cy << " pixels high; its text takes "
                << need.text.cy << " and the control " << need.frame.cy << " more";
        }
        // The system's own measure where the control has one.
        SIZE ideal = {};
        if ((::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX &&
            _wcsicmp(ClassOf(control).c_str(), L"Button") == 0 &&
            ::SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) {
            EXPECT_LE(ideal.cx, size.cx) << state << ": " << name << ", BCM_GETIDEALSIZE";
        }
    }
    EXPECT_GE(checked, 10) << state << ": the window's texts were not found";
}

enum Step {
    CREATED,      // as the sandbox starts: no recording, paused
    PLAYING,      // the longest recording name chosen and playing ("Pause")
    SMALLEST,     // then the window made as small as it lets itself be made
    DRIVER_GONE,  // the plug-in disabled and the driver closed, at the smallest
};
const char *const kStepNames[] = {"created", "playing", "smallest", "driver closed"};

class SandboxWindowTest : public testing::TestWithParam<Step> {};

TEST_P(SandboxWindowTest, EveryControlHoldsItsText) {
    const int dpi = ExpectedDpi();
    CSandboxControls controls;
    ASSERT_TRUE(controls.IsActive()) << "the built sandbox's manifest";
    CTempFolder plugins(L"sandbox-layout");
    CSandboxWindow window;
    ASSERT_TRUE(window.Create(plugins.Path(), SW_HIDE)) << Utf8(window.LoadError());
    const HWND main = window.Window();
    ASSERT_EQ(dpi, dialog_driver::WindowDpi(main)) << "the prefix's DPI";
    ASSERT_NE(L"NextChapter", window.CommandText(1)) << "the plug-in's own command names";

    const Step step = GetParam();
    if (step >= PLAYING) {
        size_t count = 0;
        const SampleRecording *recordings = SampleRecordings(count);
        size_t longest = 1;
        for (size_t i = 1; i < count; ++i)
            if (wcslen(recordings[i].Path) > wcslen(recordings[longest].Path)) longest = i;
        window.ChooseRecording(longest);
        window.Play();
    }
    if (step >= SMALLEST)
        ::SetWindowPos(main, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (step >= DRIVER_GONE) {
        window.SetPluginEnabled(true);
        window.SetPluginEnabled(false);
        window.CloseDriver();
    }
    PumpMessages();
    ExpectEveryTextFits(main, kStepNames[step]);
}

std::string StepName(const testing::TestParamInfo<Step> &info) {
    const char *const names[] = {"Created", "Playing", "Smallest", "DriverClosed"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Steps, SandboxWindowTest,
                         testing::Values(CREATED, PLAYING, SMALLEST, DRIVER_GONE), StepName);

}  // namespace

// Lengths of the sandbox window's layout in dialog units, turned into pixels
// through its font's base units as the dialog manager does for a template:
// the font is sized from the display's DPI, so the window grows with it, and
// texts are measured so that a control is never narrower than its text.
#pragma once

#include <windows.h>

#include <string>

class CDialogUnits {
public:
    explicit CDialogUnits(HFONT font = nullptr);
    virtual ~CDialogUnits() {}

    // A quarter of the average width of the Latin letters, an eighth of the
    // font's cell height, as MapDialogRect takes them.
    int X(int units) const { return ::MulDiv(units, m_BaseX, 4); }
    int Y(int units) const { return ::MulDiv(units, m_BaseY, 8); }
    // One line of text in the font: its width, and the cell height.
    int TextWidth(const std::wstring &text) const;
    int TextHeight() const { return m_BaseY; }

private:
    HFONT m_Font;
    int m_BaseX;
    int m_BaseY;
};

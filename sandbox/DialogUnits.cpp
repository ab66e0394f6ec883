#include "sandbox/DialogUnits.h"

namespace {

// The font selected into a screen DC for as long as it is measured.
class CMeasuringDC {
public:
    explicit CMeasuringDC(HFONT font) : m_DC(::GetDC(nullptr)), m_Old(nullptr) {
        if (m_DC != nullptr && font != nullptr) m_Old = ::SelectObject(m_DC, font);
    }
    virtual ~CMeasuringDC() {
        if (m_DC == nullptr) return;
        if (m_Old != nullptr) ::SelectObject(m_DC, m_Old);
        ::ReleaseDC(nullptr, m_DC);
    }
    CMeasuringDC(const CMeasuringDC &) = delete;
    CMeasuringDC &operator=(const CMeasuringDC &) = delete;
    HDC Get() const { return m_DC; }

private:
    HDC m_DC;
    HGDIOBJ m_Old;
};

const WCHAR kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

CDialogUnits::CDialogUnits(HFONT font) : m_Font(font), m_BaseX(4), m_BaseY(8) {
    CMeasuringDC dc(font);
    if (dc.Get() == nullptr) return;
    TEXTMETRICW metrics = {};
    SIZE letters = {};
    if (!::GetTextMetricsW(dc.Get(), &metrics) ||
        !::GetTextExtentPoint32W(dc.Get(), kLetters, 52, &letters))
        return;
    m_BaseX = (letters.cx / 26 + 1) / 2;
    m_BaseY = metrics.tmHeight;
}

int CDialogUnits::TextWidth(const std::wstring &text) const {
    CMeasuringDC dc(m_Font);
    SIZE size = {};
    if (dc.Get() == nullptr ||
        !::GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size))
        return 0;
    return size.cx;
}

#include "sandbox/DialogUnits.h"

#include "win/Resource.h"

namespace {

// A memory DC has the screen's pixels per inch, so text measured in it is
// text as the window shows it.
win::unique_memdc MeasuringDC(HFONT font) {
    win::unique_memdc dc(::CreateCompatibleDC(nullptr));
    if (dc && font != nullptr) ::SelectObject(dc.get(), font);
    return dc;
}

const WCHAR kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

CDialogUnits::CDialogUnits(HFONT font) : m_Font(font), m_BaseX(4), m_BaseY(8) {
    const win::unique_memdc dc = MeasuringDC(font);
    if (!dc) return;
    TEXTMETRICW metrics = {};
    SIZE letters = {};
    if (!::GetTextMetricsW(dc.get(), &metrics) ||
        !::GetTextExtentPoint32W(dc.get(), kLetters, 52, &letters))
        return;
    m_BaseX = (letters.cx / 26 + 1) / 2;
    m_BaseY = metrics.tmHeight;
}

int CDialogUnits::TextWidth(const std::wstring &text) const {
    const win::unique_memdc dc = MeasuringDC(m_Font);
    SIZE size = {};
    if (!dc ||
        !::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size))
        return 0;
    return size.cx;
}

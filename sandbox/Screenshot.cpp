/*
 * Draws one or more windows into a single 24-bit bitmap in memory and writes it out as a BMP file.
 * SaveWindowBitmap is the one-window case of SaveWindowsBitmap, which measures the rectangle
 * around the windows, copies them in list order onto a white section and hands headers and pixels
 * to WriteFileBytes. A missing device context, an empty total rectangle or a short write makes the
 * result false.
 */
#include "sandbox/Screenshot.h"

#include <vector>

#include "win/Resource.h"
#include "win/Resource.h"

namespace {

// A window DC, released to its window.
class CWindowDc {
public:
    explicit CWindowDc(HWND hwnd) : m_hwnd(hwnd), m_hdc(::GetWindowDC(hwnd)) {}
    virtual ~CWindowDc() {
        if (m_hdc != nullptr) ::ReleaseDC(m_hwnd, m_hdc);
    }
    CWindowDc(const CWindowDc &) = delete;
    CWindowDc &operator=(const CWindowDc &) = delete;
    HDC get() const { return m_hdc; }

private:
    HWND m_hwnd;
    HDC m_hdc;
};

bool WriteFileBytes(const std::wstring &path, const std::vector<BYTE> &bytes) {
    win::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

}  // namespace

bool SaveWindowBitmap(HWND hwnd, const std::wstring &path) {
    return SaveWindowsBitmap(std::vector<HWND>(1, hwnd), path);
}

bool SaveWindowsBitmap(const std::vector<HWND> &windows, const std::wstring &path) {
    // UnionRect ignores an empty rectangle, so starting from zeros does not pull the screen's
    // origin into the picture.
    RECT rc = {};
    for (const HWND hwnd : windows) {
        RECT window;
        if (!::GetWindowRect(hwnd, &window)) return false;
        ::UnionRect(&rc, &rc, &window);
    }
    const LONG width = rc.right - rc.left;
    const LONG height = rc.bottom - rc.top;
    if (windows.empty() || width <= 0 || height <= 0) return false;

    CWindowDc screen(nullptr);
    if (screen.get() == nullptr) return false;
    win::unique_memdc memory(::CreateCompatibleDC(screen.get()));
    if (!memory) return false;

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;  // bottom-up, as BMP files store rows
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void *pBits = nullptr;
    win::unique_gdiobj bitmap(::CreateDIBSection(
        memory.get(), reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS, &pBits, nullptr, 0));
    if (!bitmap || pBits == nullptr) return false;
    const HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
    ::PatBlt(memory.get(), 0, 0, width, height, WHITENESS);
    BOOL copied = TRUE;
    for (const HWND hwnd : windows) {
        RECT window;
        ::GetWindowRect(hwnd, &window);
        CWindowDc source(hwnd);
        // Positions are taken relative to the union: with rc.left at 100, a window at 300 is drawn
        // at x 200. Once one copy has failed, the later ones are skipped.
        copied = copied && source.get() != nullptr &&
                 ::BitBlt(memory.get(), window.left - rc.left, window.top - rc.top,
                          window.right - window.left, window.bottom - window.top, source.get(), 0,
                          0, SRCCOPY);
    }
    ::GdiFlush();
    ::SelectObject(memory.get(), old);
    if (!copied) return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes of pixels, and
    // (303 + 3) & ~3 is 304.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD pixelBytes = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfOffBits = sizeof(fileHeader) + sizeof(header);
    fileHeader.bfSize = fileHeader.bfOffBits + pixelBytes;

    std::vector<BYTE> bytes;
    bytes.reserve(fileHeader.bfSize);
    const BYTE *pFileHeader = reinterpret_cast<const BYTE *>(&fileHeader);
    const BYTE *pHeader = reinterpret_cast<const BYTE *>(&header);
    // The section's memory is read directly, which is why GdiFlush has to come before this: GDI
    // may still hold drawing calls in a batch.
    const BYTE *pPixels = static_cast<const BYTE *>(pBits);
    bytes.insert(bytes.end(), pFileHeader, pFileHeader + sizeof(fileHeader));
    bytes.insert(bytes.end(), pHeader, pHeader + sizeof(header));
    bytes.insert(bytes.end(), pPixels, pPixels + pixelBytes);
    return WriteFileBytes(path, bytes);
}

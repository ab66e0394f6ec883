/*
 * Reads chapter files through the Windows profile functions and compares chapter lists, so that a
 * test can hold another reader to the same answers. LoadKeyByKey fetches its fields through
 * ProfileInt and ProfileString into a new list; SameChapters sets two lists side by side and words
 * the first difference with the help of Describe. ReadSavedText stands apart and checks a saved
 * file's raw bytes.
 */
#include <gtest/gtest.h>

#include "ProfileOracle.h"

#include <memory>
#include <vector>

#include "support/TestFiles.h"

namespace chapter_test {

std::wstring ProfileString(const std::wstring &path, const wchar_t *section, const wchar_t *key,
                           size_t size) {
    // size must be at least 1, since size - 1 wraps round at 0. For 1023 the call is told 1024
    // units, returns at most 1023, and the answer is cut to 1022.
    std::vector<wchar_t> buffer(size + 2, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(section, key, L"", buffer.data(),
                                                    static_cast<DWORD>(size + 1), path.c_str());
    std::wstring text(buffer.data(), length);
    if (text.size() > size - 1) text.resize(size - 1);
    return text;
}

UINT ProfileInt(const std::wstring &path, const wchar_t *section, const wchar_t *key,
                INT defaultValue) {
    return ::GetPrivateProfileIntW(section, key, defaultValue, path.c_str());
}

CChapterData *LoadKeyByKey(const std::wstring &path) {
    std::unique_ptr<CChapterData> data(new CChapterData);
    // A negative Count stays negative as an INT, so the loop does not run and the list comes back
    // empty.
    const INT count = static_cast<INT>(ProfileInt(path, L"Settings", L"Count", 0));
    for (INT i = 0; i < count; ++i) {
        const std::wstring index = std::to_wstring(i);
        CChapterInfo chapter;
        chapter.m_Time = ProfileInt(path, L"Settings", (L"Time_" + index).c_str(), 0);
        chapter.m_PosLow = ProfileInt(path, L"Settings", (L"PosLow_" + index).c_str(), 0);
        // The default of -1 comes back as 0xFFFFFFFF and tells a missing key from a stored 0;
        // PowHigh_ is then asked, with 0 as the last resort.
        chapter.m_PosHigh = ProfileInt(path, L"Settings", (L"PosHigh_" + index).c_str(), -1);
        if (chapter.m_PosHigh == 0xFFFFFFFFu)
            chapter.m_PosHigh = ProfileInt(path, L"Settings", (L"PowHigh_" + index).c_str(), 0);
        chapter.m_Text = ProfileString(path, L"Settings", (L"Text_" + index).c_str(), 1023);
        data->Add(chapter);
    }
    // The caller owns the list and has to delete it.
    return data.release();
}

bool ReadSavedText(const std::wstring &path, std::wstring &text) {
    std::string bytes;
    if (!testing_support::ReadBytes(path, bytes) || bytes.size() < 2 || bytes.size() % 2 != 0 ||
        bytes.compare(0, 2, "\xFF\xFE") != 0)
        return false;
    // The mark alone passes and gives an empty text; after a refusal text still holds what it held
    // before.
    text.assign((bytes.size() - 2) / 2, L'\0');
    memcpy(&text[0], bytes.data() + 2, bytes.size() - 2);
    return true;
}

std::wstring Describe(const std::wstring &text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(c);
        } else {
            // A backslash, u, four hex digits and the terminating null take seven of the eight
            // units.
            wchar_t code[8];
            wsprintfW(code, L"\\u%04X", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

::testing::AssertionResult SameChapters(const CChapterData &expected, const CChapterData &actual) {
    if (expected.GetCount() != actual.GetCount())
        return ::testing::AssertionFailure()
               << "count " << actual.GetCount() << ", expected " << expected.GetCount();
    for (int i = 0; i < static_cast<int>(expected.GetCount()); ++i) {
        CChapterInfo a, b;
        expected.GetAt(i, a);
        actual.GetAt(i, b);
        if (a.m_PosLow != b.m_PosLow || a.m_PosHigh != b.m_PosHigh || a.m_Time != b.m_Time ||
            a.m_Text != b.m_Text)
            return ::testing::AssertionFailure()
                   << "chapter " << i << ": got " << b.m_PosHigh << ":" << b.m_PosLow << " @"
                   << b.m_Time << " \"" << Describe(b.m_Text) << "\", expected " << a.m_PosHigh
                   << ":" << a.m_PosLow << " @" << a.m_Time << " \"" << Describe(a.m_Text) << "\"";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace chapter_test

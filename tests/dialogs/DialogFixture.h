// A plug-in object of its own for each test, with both dialogs created from
// the real templates the way switching the plug-in on creates them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogDriver.h"
#include "plugin/Globals.h"
#include "plugin/TavrelChapter.h"
#include "res/resource.h"
#include "support/TestFiles.h"

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = testing_support::MakeTempFolder(L"dialogs");
        ASSERT_FALSE(m_Folder.empty());
        CChapterEditDlg::s_pOwner = &m_Owner;
        ::CreateDialogParamW(g_hInstance, MAKEINTRESOURCEW(IDD_CHAPTER_EDIT), nullptr,
                             CChapterEditDlg::EditDlgProc,
                             reinterpret_cast<LPARAM>(&m_Owner.m_EditDlg));
        CChapterSelectDlg::s_pOwner = &m_Owner;
        ::CreateDialogParamW(g_hInstance, MAKEINTRESOURCEW(IDD_CHAPTER_SELECT), nullptr,
                             CChapterSelectDlg::SelectDlgProc,
                             reinterpret_cast<LPARAM>(&m_Owner.m_SelectDlg));
        ASSERT_NE(nullptr, EditDlg());
        ASSERT_NE(nullptr, SelectDlg());
    }
    void TearDown() override {
        m_Owner.m_EditDlg.DestroyWindow();
        m_Owner.m_SelectDlg.DestroyWindow();
        CChapterEditDlg::s_pOwner = nullptr;
        CChapterSelectDlg::s_pOwner = nullptr;
        testing_support::RemoveTree(m_Folder);
    }

    HWND EditDlg() const { return m_Owner.m_EditDlg.GetHandle(); }
    HWND SelectDlg() const { return m_Owner.m_SelectDlg.GetHandle(); }
    HWND EditList() const { return ::GetDlgItem(EditDlg(), IDC_CHAPTER_LIST); }
    HWND SelectList() const { return ::GetDlgItem(SelectDlg(), IDC_SELECT_LIST); }

    // The list as showing a file with these chapters leaves it.
    static void Fill(CChapterListView &list, const std::vector<CChapterInfo> &chapters) {
        CChapterData data;
        for (const CChapterInfo &info : chapters) data.Add(info);
        list.FillList(&data);
    }
    void FillEdit(const std::vector<CChapterInfo> &chapters) {
        Fill(m_Owner.m_EditDlg.m_ListView, chapters);
    }
    void FillSelect(const std::vector<CChapterInfo> &chapters) {
        Fill(m_Owner.m_SelectDlg.m_ListView, chapters);
    }
    // Chapters 0..n-1 at positions 1000, 2000, ... titled "c0", "c1", ...
    static std::vector<CChapterInfo> Numbered(int n) {
        std::vector<CChapterInfo> chapters;
        for (int i = 0; i < n; ++i)
            chapters.push_back(dialog_driver::Chapter(1000ULL * (i + 1), 100 * i,
                                                      L"c" + std::to_wstring(i)));
        return chapters;
    }
    std::wstring ChapterFile(const std::wstring &name = L"rec.ini") const {
        return m_Folder + L"\\" + name;
    }

    std::wstring m_Folder;
    CTavrelChapter m_Owner;
};

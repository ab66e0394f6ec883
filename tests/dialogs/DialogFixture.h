// A plug-in object of its own for each test, switched on so that it creates
// both dialogs from the real templates.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/Globals.h"
#include "plugin/TavrelChapter.h"
#include "res/resource.h"
#include "support/Chapters.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxCatcher.h"
#include "support/PluginProbe.h"
#include "support/TestFiles.h"

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        // Chapter files go to the test's folder: ChapterFile(L"rec.ini") is
        // the chapter file of every recording named rec.
        m_Probe.ChapterFolder() = m_Folder.Path();
        ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Owner));
        ASSERT_NE(nullptr, EditDlg());
        ASSERT_NE(nullptr, SelectDlg());
    }
    void TearDown() override {
        CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Owner);
    }

    HWND EditDlg() { return m_Probe.EditDlg().GetHandle(); }
    HWND SelectDlg() { return m_Probe.SelectDlg().GetHandle(); }
    HWND EditList() { return ::GetDlgItem(EditDlg(), IDC_CHAPTER_LIST); }
    HWND SelectList() { return ::GetDlgItem(SelectDlg(), IDC_SELECT_LIST); }

    // The list as showing a file with these chapters leaves it.
    static void Fill(CChapterListView &list, const std::vector<CChapterInfo> &chapters) {
        list.FillList(testing_support::ChapterList(chapters));
    }
    void FillEdit(const std::vector<CChapterInfo> &chapters) {
        Fill(m_Probe.EditDlg().m_ListView, chapters);
    }
    void FillSelect(const std::vector<CChapterInfo> &chapters) {
        Fill(m_Probe.SelectDlg().m_ListView, chapters);
    }
    static std::vector<CChapterInfo> Numbered(int n) {
        return testing_support::NumberedChapters(n);
    }
    std::wstring ChapterFile(const std::wstring &name = L"rec.ini") const {
        return m_Folder / name;
    }

    testing_support::CTempFolder m_Folder{L"dialogs"};
    CTavrelChapter m_Owner;
    CTavrelChapterProbe m_Probe{m_Owner};
};

#include "dialogs/ChapterDialog.h"

#include <memory>

#include "plugin/TavrelChapter.h"

namespace chapter_dialog {

void Show(const win::unique_window &dlg, CChapterListView &list, const std::wstring &filePath) {
    if (!dlg) return;
    list.ClearList();
    if (!filePath.empty()) {
        std::unique_ptr<CChapterData> chapters(CChapterData::Load(filePath));
        if (chapters) list.FillList(chapters.get());
    }
    ::ShowWindow(dlg.get(), SW_SHOW);
}

void Hide(const win::unique_window &dlg, CChapterListView &list) {
    if (!dlg) return;
    list.ClearList();
    ::ShowWindow(dlg.get(), SW_HIDE);
}

void JumpToSelected(const CChapterListView &list, CTavrelChapter *pOwner) {
    const int index = list.GetSelectedItem();
    CChapterInfo *pInfo = nullptr;
    if (index < 0 || !list.GetItemChapter(index, pInfo) || pOwner == nullptr) return;
    pOwner->m_Link.RequestSeek(pInfo->m_PosLow, pInfo->m_PosHigh);
    pOwner->m_CurrentIndex = 0;
}

}  // namespace chapter_dialog

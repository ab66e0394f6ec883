// What the edit and the select dialog do alike with their window and list.
#pragma once

#include <string>

#include "dialogs/ChapterListView.h"
#include "win/Resource.h"

class CTavrelChapter;

namespace chapter_dialog {

// Drops the list, fills it from filePath when there is one, shows the window.
void Show(const win::unique_window &dlg, CChapterListView &list, const std::wstring &filePath);
// Drops the list and hides the window.
void Hide(const win::unique_window &dlg, CChapterListView &list);
// Asks the owner's driver link to seek to the selected chapter and restarts
// the previous-chapter steps from index 0.
void JumpToSelected(const CChapterListView &list, CTavrelChapter *pOwner);

}  // namespace chapter_dialog

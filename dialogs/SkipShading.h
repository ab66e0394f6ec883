// The rows of skipped chapters, drawn grey while skipping is on: the list's
// custom draw gives them the system's grey text colour and changes nothing
// else, so that they stay selectable and editable like every other row.
// Which rows are grey is worked out at the first paint after the chapters or
// the rule changed, for the whole list at once, since one title changed can
// make or end a segment over many rows.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "chapter/ChapterData.h"
#include "skip/SkipPlan.h"
#include "skip/SkipTitles.h"

class CSkipShading {
public:
    // The rule of the dialogs' owner, which outlives the list; null: no row
    // is grey.
    void SetRule(const CSkipRule *pRule) {
        m_pRule = pRule;
        m_fStale = true;
    }
    // The chapters or the rule changed: the list is painted again.
    void Invalidate(HWND hList);
    // Row index of chapters is drawn grey.
    bool IsGrey(const CChapterData &chapters, int index);
    // The list's NM_CUSTOMDRAW; the answer the dialog gives.
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW &draw, const CChapterData &chapters);

private:
    // False when no row is grey.
    bool Refresh(const CChapterData &chapters);

    const CSkipRule *m_pRule = nullptr;
    bool m_fStale = true;
    unsigned m_Version = 0;
    CSkipPlan m_Plan;
};

/*
 * Keeps a plan of the skipped chapters and answers the list's paint stages from it. Refresh
 * rebuilds the plan only when needed, so the calls for the rows of one paint share it.
 */
#include "dialogs/SkipShading.h"

void CSkipShading::Invalidate(HWND hList) {
    m_fStale = true;
    if (hList != nullptr) ::InvalidateRect(hList, nullptr, FALSE);
}

bool CSkipShading::Refresh(const CChapterData &chapters) {
    if (m_pRule == nullptr || !m_pRule->Skips()) return false;
    // A changed rule shows by its version; a change to the chapters does not, so it needs a call
    // to Invalidate.
    if (m_fStale || m_Version != m_pRule->m_Version) {
        m_Plan = CSkipPlan(chapters, m_pRule->m_Titles);
        m_Version = m_pRule->m_Version;
        m_fStale = false;
    }
    return !m_Plan.Segments().empty();
}

bool CSkipShading::IsGrey(const CChapterData &chapters, int index) {
    return Refresh(chapters) && m_Plan.IsSkipped(index);
}

// The colour is asked for row by row only while some row is grey.
LRESULT CSkipShading::OnCustomDraw(NMLVCUSTOMDRAW &draw, const CChapterData &chapters) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return Refresh(chapters) ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT:
        if (!IsGrey(chapters, static_cast<int>(draw.nmcd.dwItemSpec))) return CDRF_DODEFAULT;
        draw.clrText = ::GetSysColor(COLOR_GRAYTEXT);
        return CDRF_NEWFONT;
    }
    return CDRF_DODEFAULT;
}

#include "dialogs/PickupNotice.h"

#include "dialogs/ProblemText.h"

namespace {

const WCHAR kCaption[] = L"チャプターリストの取り込み";
const WCHAR kNotTaken[] = L"録画ファイルの横にあるチャプターリストを取り込めませんでした。\r\n";

}  // namespace

void CPickupNoticeBox::ListNotTaken(const std::wstring &listPath, const CProblem &problem) {
    const std::wstring text = kNotTaken + listPath + L"\r\n" + ProblemText(problem);
    ::MessageBoxW(m_hwndOwner, text.c_str(), kCaption, MB_OK | MB_ICONWARNING);
}

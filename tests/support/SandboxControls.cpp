/*
 * Activates the manifest of Tavrel_Sandbox.exe, found one folder above the test program, and then
 * registers the control classes. The destructor deactivates before it releases, and must run on
 * the constructing thread, since activation belongs to a thread.
 */
#include "support/SandboxControls.h"

#include <commctrl.h>

#include <string>

#include "support/TestFiles.h"

namespace testing_support {

CSandboxControls::CSandboxControls()
    : m_Context(INVALID_HANDLE_VALUE),
      m_Cookie(0),
      m_fActive(FALSE) {
    const std::wstring sandbox = ProgramFolder() + L"..\\Tavrel_Sandbox.exe";
    ACTCTXW context = {};
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = sandbox.c_str();
    context.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    m_Context = ::CreateActCtxW(&context);
    if (m_Context != INVALID_HANDLE_VALUE) m_fActive = ::ActivateActCtx(m_Context, &m_Cookie);
    // Runs even when activation failed; IsActive() tells the two cases apart.
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&classes);
}

CSandboxControls::~CSandboxControls() {
    if (m_fActive) ::DeactivateActCtx(0, m_Cookie);
    if (m_Context != INVALID_HANDLE_VALUE) ::ReleaseActCtx(m_Context);
}

}  // namespace testing_support

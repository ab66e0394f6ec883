// Puts a function of the test's own into a loaded module's import table in
// place of one it imports from a system DLL, so that a test sees every call
// that module makes to it. The module's own calls only: nothing else in the
// process is affected. Undone by unloading the module.
#pragma once

#include <windows.h>

namespace testing_support {

// True when module imports function from dll (by name, case-insensitive for
// the DLL) and the entry now points at replacement; *pOriginal then holds
// what it pointed at before.
bool ReplaceImport(HMODULE module, const char *dll, const char *function, void *replacement,
                   void **pOriginal);

template <typename F>
bool ReplaceImport(HMODULE module, const char *dll, const char *function, F replacement,
                   F *pOriginal) {
    void *original = nullptr;
    if (!ReplaceImport(module, dll, function, reinterpret_cast<void *>(replacement), &original))
        return false;
    *pOriginal = reinterpret_cast<F>(original);
    return true;
}

}  // namespace testing_support

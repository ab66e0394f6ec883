/*
 * Walks the import directory of a module mapped in this process, finds the descriptor of the given
 * DLL and searches its name table for the function. The name table and the address table run in
 * parallel, so both pointers advance together and a matching name leads to its slot. The slot's
 * old pointer is handed back, so that a replacement can forward to it.
 */
#include "support/ImportSpy.h"

#include <cstring>

namespace testing_support {

namespace {

template <typename T>
T *At(BYTE *base, DWORD rva) {
    return reinterpret_cast<T *>(base + rva);
}

bool WriteSlot(ULONG_PTR *slot, void *value) {
    DWORD old = 0;
    if (!::VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old)) return false;
    *slot = reinterpret_cast<ULONG_PTR>(value);
    ::VirtualProtect(slot, sizeof(*slot), old, &old);
    return true;
}

}  // namespace

bool ReplaceImport(HMODULE module, const char *dll, const char *function, void *replacement,
                   void **pOriginal) {
    if (module == nullptr) return false;
    BYTE *base = reinterpret_cast<BYTE *>(module);
    const IMAGE_NT_HEADERS *nt =
        At<IMAGE_NT_HEADERS>(base, At<IMAGE_DOS_HEADER>(base, 0)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return false;
    for (IMAGE_IMPORT_DESCRIPTOR *desc = At<IMAGE_IMPORT_DESCRIPTOR>(base, imports.VirtualAddress);
         desc->Name != 0; ++desc) {
        // The name table is required: the loader has overwritten the FirstThunk entries with
        // addresses, which leaves no names there to compare.
        if (::lstrcmpiA(At<char>(base, desc->Name), dll) != 0 || desc->OriginalFirstThunk == 0)
            continue;
        IMAGE_THUNK_DATA *names = At<IMAGE_THUNK_DATA>(base, desc->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = At<IMAGE_THUNK_DATA>(base, desc->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An entry imported by ordinal holds a number, not the RVA of a name, and must not be
            // followed as one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME *byName =
                At<IMAGE_IMPORT_BY_NAME>(base, static_cast<DWORD>(names->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), function) != 0) continue;
            void *original = reinterpret_cast<void *>(slots->u1.Function);
            if (!WriteSlot(reinterpret_cast<ULONG_PTR *>(&slots->u1.Function), replacement))
                return false;
            if (pOriginal != nullptr) *pOriginal = original;
            return true;
        }
    }
    return false;
}

}  // namespace testing_support

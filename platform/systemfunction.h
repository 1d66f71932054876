#pragma once

// A function of the system looked up where it is used, for what some Windows versions lack.
// Windows only.

#include <windows.h>

namespace platform::win32 {

// The function `name` of the system's library `library` (from the system folder), as a
// `Function`; null when the system has none.
template<typename Function>
Function systemFunction(const wchar_t *library, const char *name)
{
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr)
        module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
    // Through the generic function pointer type, which may be cast to any other.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

} // namespace platform::win32

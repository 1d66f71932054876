#pragma once

// A handle of the system's that closes itself when it goes. Windows only.

#ifndef NOMINMAX
#define NOMINMAX // std::min and std::numeric_limits<>::max stay usable after <windows.h>
#endif
#include <windows.h>

namespace platform::win32 {

struct Handle
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE opened) : handle(opened) { }
    Handle(Handle &&other) noexcept : handle(other.handle) { other.handle = INVALID_HANDLE_VALUE; }
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            close();
            handle = other.handle;
            other.handle = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { close(); }

    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    // Closes it now; false when the system says the close failed (a write it could not finish).
    bool close()
    {
        const bool closed = !valid() || CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }
};

} // namespace platform::win32

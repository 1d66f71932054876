#pragma once

// Small owners of the Win32 window's GDI and common-control objects. The window keeps them as
// members, so they are released when it is deleted at WM_NCDESTROY, after its child windows,
// which may still draw with them, are gone.

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <type_traits>

namespace holders {

struct DeleteGdiObject
{
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DestroyImageList
{
    void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
};
struct DestroyAccelerators
{
    void operator()(HACCEL table) const { DestroyAcceleratorTable(table); }
};

using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;
using ImageList = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, DestroyImageList>;
using Accelerators = std::unique_ptr<std::remove_pointer_t<HACCEL>, DestroyAccelerators>;

// A window's device context, released at the end of the scope, with `font` selected in it
// meanwhile.
class WindowDC
{
public:
    WindowDC(HWND window, HFONT font)
        : m_window(window), m_dc(GetDC(window)), m_old(SelectObject(m_dc, font))
    { }
    ~WindowDC()
    {
        SelectObject(m_dc, m_old);
        ReleaseDC(m_window, m_dc);
    }
    WindowDC(const WindowDC &) = delete;
    WindowDC &operator=(const WindowDC &) = delete;

    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_old;
};

} // namespace holders

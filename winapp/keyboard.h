#pragma once

// The keys of the Win32 window beyond what its controls do by themselves.

#include "winapp/holders.h"
#include "window/design.h"

#include <windows.h>

#include <span>

// Leaves Tab and Esc in the multi-line `editor` to the window's tab order, and keeps its caret
// where it was when it is tabbed into; false when the system refuses.
bool keepEditorKeys(HWND editor);

// The accelerator table that sends each shortcut's command as its button's identifier; null
// when the system refuses.
holders::Accelerators acceleratorsFor(std::span<const design::Shortcut> shortcuts);

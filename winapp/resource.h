#pragma once

// Resource and control identifiers of the Win32 window, shared by its .rc and its code.

#define IDI_KELVANE 1 // the program's icon: the first, so Explorer shows it
#define IDI_OPEN 10
#define IDI_SORT 11
#define IDI_SAVE 12
// The same glyphs as a disabled button shows them: the glyph's identifier + 10.
#define IDI_OPEN_DISABLED 20
#define IDI_SORT_DISABLED 21
#define IDI_SAVE_DISABLED 22

// The controls (controls.h); a command from the accelerator table carries its button's
// identifier.
#define IDC_VERSION 100
#define IDC_FILE 101
#define IDC_SORT 102
#define IDC_SAVE 103
#define IDC_OPEN 104
#define IDC_PROJECT 105

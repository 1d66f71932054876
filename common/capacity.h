#pragma once

#include <cstddef>

// The most characters (UTF-16 code units, line breaks as CR LF) the editor takes. The largest
// real project files have a few thousand lines, well under a megabyte; 16 Mi characters leaves
// room for a hundred times that while keeping the editor responsive and the memory bounded.
inline constexpr std::ptrdiff_t MemoCapacity = 16 * 1024 * 1024;

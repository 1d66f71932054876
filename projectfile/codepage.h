#pragma once

#include <string>
#include <string_view>

// Code page names as the program takes them, and the Windows code page numbers the platform
// converts.

// The number of the code page `name` names ("windows-1251", "cp1251", "1251", "Shift_JIS",
// "GBK", "Big5", "UTF-8", in any letter case); 0 for a name that is none of them.
unsigned codePageNumber(std::string_view name);

// The name the program gives code page `page`: "windows-1251", "Shift_JIS", "GBK", "Big5",
// "UTF-8".
std::string codePageName(unsigned page);

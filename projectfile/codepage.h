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

// The code pages the program takes, for messages: "a Windows ANSI code page as 1251, cp1251 or
// windows-1251 (874, 932, ...), or Shift_JIS, GBK, Big5 or UTF-8, in any letter case".
std::string acceptedCodePages();

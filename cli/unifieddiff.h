#pragma once

#include <string>
#include <string_view>

// A unified diff (three lines of context) from `before` to `after`, labelled with `name` on
// both sides so that `patch -p0` finds the file. Lines are split as everywhere else
// (linebreaks.h). Empty when the two have the same lines. UTF-8, with LF breaks.
std::string unifiedDiff(const std::string &name, std::u16string_view before,
                        std::u16string_view after);

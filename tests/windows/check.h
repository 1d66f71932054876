#pragma once

// A check harness small enough to need no library: the cross build has no GoogleTest.
// A failed check prints where it failed and what was expected; the program's exit status says
// whether any did.

#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>

namespace check {

inline int failures = 0;
inline int passes = 0;
inline std::string group;

// Names the cases that follow in failure reports, like a test's name.
inline void begin(std::string_view name)
{
    group = name;
}

inline bool that(bool ok, std::string_view what,
                 std::source_location where = std::source_location::current())
{
    if (ok) {
        ++passes;
    } else {
        ++failures;
        std::printf("FAIL %s: %.*s (line %u)\n", group.c_str(), int(what.size()), what.data(),
                    unsigned(where.line()));
    }
    return ok;
}

// Text for a failure report: printable ASCII as is, everything else as \uXXXX or \xXX.
inline std::string shown(std::wstring_view text)
{
    std::string out;
    char buffer[8];
    for (const wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
            out += buffer;
        }
    }
    return out;
}

inline std::string shown(std::string_view bytes)
{
    std::string out;
    char buffer[8];
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", unsigned(byte));
            out += buffer;
        }
    }
    return out;
}

template<typename Text>
bool equal(const Text &actual, const Text &expected, std::string_view what,
           std::source_location where = std::source_location::current())
{
    if (actual == expected)
        return that(true, what, where);
    const std::string report = std::string(what) + ": got \"" + shown(actual) + "\", expected \""
            + shown(expected) + "\"";
    return that(false, report, where);
}

} // namespace check

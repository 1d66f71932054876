#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

// The line breaks from `from` up to `to` in a document whose breaks are its bytes CR and LF,
// counted as XML reads them: CR LF, LF and a lone CR each one. What stands at `to` (where an
// element starts) is no LF. Each kind is looked for at the speed of memchr.
inline std::size_t lineBreaksBetween(const char *from, const char *to)
{
    const auto next = [to](const char *at, char c) {
        return static_cast<const char *>(std::memchr(at, c, std::size_t(to - at)));
    };
    std::size_t breaks = 0;
    for (const char *lf = next(from, '\n'); lf; lf = next(lf + 1, '\n'))
        ++breaks;
    for (const char *cr = next(from, '\r'); cr; cr = next(cr + 1, '\r')) {
        if (cr + 1 == to || cr[1] != '\n')
            ++breaks;
    }
    return breaks;
}

} // namespace platform

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Scans over bytes eight at a time, for the passes that read every byte of a large file: a
// word of eight bytes is tested at once, and only a word that holds what is looked for is read
// byte by byte. Each function gives what a plain loop over the bytes would (the tests hold
// them to one).
namespace bytescan {

constexpr std::uint64_t eachByte = 0x0101010101010101ULL; // 1 in each of eight bytes
constexpr std::uint64_t topBits = eachByte << 7;

// The eight bytes from `at` on, packed as they lie in memory.
inline std::uint64_t eightAt(const char *at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether any byte of `word` is zero: only a zero byte borrows when 1 is taken from each,
// setting a top bit its own value did not have.
constexpr bool holdsZero(std::uint64_t word)
{
    return ((word - eachByte) & ~word & topBits) != 0;
}

// How many bytes from `from` on are ASCII.
inline std::size_t asciiRun(std::string_view bytes, std::size_t from)
{
    std::size_t i = from;
    for (; i + 8 <= bytes.size(); i += 8) {
        if ((eightAt(bytes.data() + i) & topBits) != 0)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i - from;
}

// How many bytes from `from` on are printable ASCII: a space to '~'.
inline std::size_t printableRun(std::string_view bytes, std::size_t from)
{
    std::size_t i = from;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = eightAt(bytes.data() + i);
        // With every top bit clear, a byte below a space borrows when a space is taken from it,
        // and DEL is the byte that 0x7F turns to zero.
        const std::uint64_t deleted = word ^ (0x7F * eachByte);
        if ((word & topBits) != 0
            || (((word - ' ' * eachByte) | (deleted - eachByte)) & topBits) != 0)
            break;
    }
    while (i < bytes.size() && bytes[i] >= ' ' && bytes[i] < 0x7F)
        ++i;
    return i - from;
}

// The first byte from `at` on, before `end`, that is `quote`, '&', '<' or below a space; `end`
// without one: where a quoted attribute value's plain run stops.
inline const char *valueStop(const char *at, const char *end, char quote)
{
    const std::uint64_t quotes = std::uint64_t(static_cast<unsigned char>(quote)) * eachByte;
    for (; end - at >= 8; at += 8) {
        const std::uint64_t word = eightAt(at);
        // A byte equal to another is one their difference makes zero, and a byte below a space
        // borrows when a space is taken from it.
        if (holdsZero(word ^ quotes) || holdsZero(word ^ ('&' * eachByte))
            || holdsZero(word ^ ('<' * eachByte))
            || ((word - ' ' * eachByte) & ~word & topBits) != 0)
            break;
    }
    while (at != end && *at != quote && *at != '&' && *at != '<'
           && static_cast<unsigned char>(*at) >= 0x20)
        ++at;
    return at;
}

} // namespace bytescan

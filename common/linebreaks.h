#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// What a line break is, for every part of the program: CR LF, a lone CR and a lone LF each end
// a line, and LF then CR are two breaks, not one reversed. The editor, the load, the messages
// and the diff all count lines through these functions, so they always agree.
namespace linebreaks {

// Whether `c` starts a line break. Almost every character is above CR, so one comparison lets
// it pass.
constexpr bool startsBreak(char16_t c)
{
    return c <= u'\r' && (c == u'\r' || c == u'\n');
}

// Length of the line break at `i`: 2 for CR LF, 1 for a lone CR or LF, 0 for none.
constexpr std::size_t breakLength(std::u16string_view text, std::size_t i)
{
    if (i >= text.size() || !startsBreak(text[i]))
        return 0;
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

// Whether any of the four code units packed in `units` is CR or below (a tab, CR, LF ...). 14 is
// taken from every unit at once: only a unit below 14 borrows, which sets its top bit while the
// unit's own top bit was clear, so the lowest such unit always shows, and none shows without one.
constexpr bool holdsBreakCandidate(std::uint64_t units)
{
    constexpr std::uint64_t fourteens = 0x000E000E000E000EULL;
    constexpr std::uint64_t topBits = 0x8000800080008000ULL;
    return ((units - fourteens) & ~units & topBits) != 0;
}

// The index of the first CR or LF at or after `from`, or text.size() when there is none.
// Almost every unit is above CR, so four at a time are tested with one subtraction first, and
// only a group that may hold a break is looked at unit by unit.
inline std::size_t findBreak(std::u16string_view text, std::size_t from)
{
    const std::size_t size = text.size();
    std::size_t i = from;
    for (;;) {
        while (i + 4 <= size) {
            std::uint64_t units = 0;
            std::memcpy(&units, text.data() + i, sizeof units);
            if (holdsBreakCandidate(units))
                break;
            i += 4;
        }
        const std::size_t end = i + 4 < size ? i + 4 : size;
        for (; i < end; ++i) {
            if (startsBreak(text[i]))
                return i;
        }
        if (i >= size)
            return size;
    }
}

// Calls `line(view)` for each line of `text` in order, without its break. A text that ends with
// a break has an empty last line after it; the empty text is one empty line.
template<typename Line>
void forEachLine(std::u16string_view text, Line &&line)
{
    const std::size_t size = text.size();
    std::size_t start = 0;
    for (std::size_t i = findBreak(text, 0); i < size; i = findBreak(text, start)) {
        line(text.substr(start, i - start));
        start = i + breakLength(text, i);
    }
    line(text.substr(start));
}

// `text` with every break made `lineBreak`. A text that needs no change comes back without a
// copy.
std::u16string withBreaks(std::u16string text, std::u16string_view lineBreak);

// `text` with every lone CR and lone LF made CR LF, the break the program writes.
inline std::u16string withCrLf(std::u16string text)
{
    return withBreaks(std::move(text), u"\r\n");
}

// The 1-based line of the character at `position`.
std::ptrdiff_t lineOf(std::u16string_view text, std::size_t position);

// ---- The breaks a file is written with -------------------------------------------------------

// The breaks a text holds, all of one kind or not.
enum class Style {
    None, // no break at all
    CrLf,
    Lf,
    Cr,
    Mixed,
};

// The breaks `text` holds, as it was decoded from a file (before its breaks were made CR LF).
Style styleOf(std::u16string_view text);

// What the messages call a style: "CR LF", "LF", "CR", "mixed" or "no".
std::string_view nameOf(Style style);

// The breaks a file found with `found` is written with: CR LF, what the window's Save writes,
// unless `keepLf` asks to keep LF and every break of the file is LF, so that a checkout that
// turned the breaks into LF gets its own back. A file with other, mixed or no breaks gets CR LF.
constexpr Style styleToWrite(Style found, bool keepLf)
{
    return keepLf && found == Style::Lf ? Style::Lf : Style::CrLf;
}

// The break that `style` writes: CR LF, LF or CR (CR LF for None and Mixed).
constexpr std::u16string_view breakOf(Style style)
{
    return style == Style::Lf ? u"\n" : style == Style::Cr ? u"\r" : u"\r\n";
}

} // namespace linebreaks

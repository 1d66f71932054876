// FormatVersionText on arbitrary text: no crash and no undefined behaviour (the sanitizers watch
// the arithmetic), and the result always has the label's shape: two plain numbers and a third
// made of at least 3 and at least 5 digits, each with its sign when negative.
//
// Every piece is also read by an independent reader built on std::from_chars. A piece that
// cannot be read whole as a 32-bit integer reads as 0, however it fails: "$FFFFFFFF" and
// "99999999999" are 0, not -1 or a wrapped value, while "-$80000000" is the smallest int. A
// version resource never holds such numbers, so the label treats them like any other unreadable
// piece instead of showing a number nobody wrote.

#include "platform/utf.h"
#include "versioninfo/versioninfo.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <regex>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

int referenceNumber(std::u16string_view piece)
{
    // No digit, sign or prefix lies outside ASCII: anything else may stand as '?'.
    std::string text;
    for (const char16_t c : piece)
        text += c < 0x80 ? char(c) : '?';
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    int base = 10;
    if (text.compare(i, 1, "$") == 0 || text.compare(i, 1, "x") == 0
        || text.compare(i, 1, "X") == 0) {
        base = 16;
        i += 1;
    } else if (text.compare(i, 2, "0x") == 0) {
        base = 16;
        i += 2;
    }
    // from_chars takes a sign of its own; the piece may not have a second one.
    if (i == text.size() || text[i] == '-')
        return 0;
    std::uint64_t magnitude = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + i, end, magnitude, base);
    if (error != std::errc() || stop != end)
        return 0;
    const std::uint64_t limit = std::uint64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return 0;
    return negative ? int(-std::int64_t(magnitude)) : int(magnitude);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::regex shape(R"(-?[0-9]+\.-?[0-9]+\.-?[0-9]{3,}-?[0-9]{5,})");
    const std::u16string text =
            utf::fromUtf8(std::string_view(reinterpret_cast<const char *>(data), size));
    const std::string label = utf::toUtf8(FormatVersionText(text));
    check(std::regex_match(label, shape));

    // The pieces between dots, and the whole text, as the reader meets them.
    check(readVersionNumber(text) == referenceNumber(text));
    const std::u16string_view all(text);
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t dot = std::min(all.find(u'.', start), all.size());
        const std::u16string_view piece = all.substr(start, dot - start);
        check(readVersionNumber(piece) == referenceNumber(piece));
        start = dot + 1;
    }
    return 0;
}

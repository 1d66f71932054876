// Arbitrary bytes loaded as a project file, with fixed code pages so that nothing depends on the
// machine. Loading must not crash, and:
// - a text that loads is saved in the same encoding and loads again as the same text;
// - the saved bytes are the loaded ones wherever no lone CR or LF was made CR LF;
// - a file marked as UTF-8 loads exactly when the rest of it is valid UTF-8, and otherwise fails
//   with the one message the user is promised; every other failure is that message too.

#include "common/error.h"
#include "projectfile/projectfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Strict UTF-8 after the Unicode standard's table of well-formed sequences, written apart from
// the decoder it judges: no overlong forms, no surrogates, nothing above U+10FFFF, nothing cut.
bool isValidUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

// Whether the body holds a CR or LF that is not part of a CR LF pair, read as the encoding's
// code units: bytes, or byte pairs in UTF-16. The ASCII-based encodings used here never hold
// these bytes inside a longer character, so no decoding is needed.
bool hasLoneBreak(std::string_view body, TextEncoding encoding)
{
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    const std::size_t width = utf16 ? 2 : 1;
    const auto unit = [&](std::size_t i) -> unsigned {
        const auto byte = [&](std::size_t k) {
            return unsigned(static_cast<unsigned char>(body[k]));
        };
        if (!utf16)
            return byte(i);
        return encoding == TextEncoding::Utf16LE ? byte(i) | byte(i + 1) << 8
                                                 : byte(i) << 8 | byte(i + 1);
    };
    const std::size_t count = body.size() / width;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned c = unit(i * width);
        if (c == '\n')
            return true;
        if (c == '\r') {
            if (i + 1 == count || unit((i + 1) * width) != '\n')
                return true;
            ++i;
        }
    }
    return false;
}

void loadAndSave(const std::string &bytes, TextEncoding encoding, const std::string &codePage,
                 bool byteExact)
{
    const std::string_view body = std::string_view(bytes).substr(byteOrderMark(encoding).size());
    std::u16string text;
    try {
        text = loadProjectText(bytes, codePage).text;
    } catch (const Error &e) {
        // The inputs stay far below the capacity, so refusing bytes is the only failure.
        check(e.kind() == ErrorKind::NoMapping);
        check(e.message() == Error::noMapping().message());
        check(encoding != TextEncoding::Utf8 || !isValidUtf8(body));
        return;
    }
    check(encoding != TextEncoding::Utf8 || isValidUtf8(body));

    const std::string saved =
            encodeProjectText(ProjectText(text), linebreaks::Style::CrLf, encoding, codePage);
    check(detectEncoding(saved) == encoding);
    check(loadProjectText(saved, codePage).text == text);
    if (byteExact && !hasLoneBreak(body, encoding))
        check(saved == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const TextEncoding encoding = detectEncoding(bytes);
    loadAndSave(bytes, encoding, "windows-1251", true);
    // A multi-byte code page as well, whose decoder and encoder are the likeliest to disagree.
    // Its text must survive, but not always its bytes: Shift_JIS gives some characters two
    // codes (NEC's rows and IBM's), and a save writes one of them.
    if (encoding == TextEncoding::Ansi)
        loadAndSave(bytes, encoding, "Shift_JIS", false);
    return 0;
}

// Arbitrary bytes loaded as a project file, with fixed code pages so that nothing depends on the
// machine. Loading must not crash, and:
// - a text that loads is saved in the same encoding and loads again as the same text;
// - the saved bytes are the loaded ones wherever no lone CR or LF was made CR LF;
// - a file marked as UTF-8 loads exactly when the rest of it is valid UTF-8, and otherwise fails
//   with the one message the user is promised; every other failure is that message too.

#include "error.h"
#include "projectfile.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString noMapping =
        u"No mapping for the Unicode character exists in the target multi-byte code page"_s;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Strict UTF-8 after the Unicode standard's table of well-formed sequences, written apart from
// the decoder it judges: no overlong forms, no surrogates, nothing above U+10FFFF, nothing cut.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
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
        for (qsizetype k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

bool hasLoneBreak(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return true;
        if (text[i] == u'\r') {
            if (i + 1 == text.size() || text[i + 1] != u'\n')
                return true;
            ++i;
        }
    }
    return false;
}

// The body decoded leniently and without touching its line breaks.
QString rawText(QByteArrayView body, TextEncoding encoding, const QString &codePage)
{
    constexpr auto flags =
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringDecoder(QStringConverter::Utf8, flags).decode(body);
    case TextEncoding::Utf16LE:
        return QStringDecoder(QStringConverter::Utf16LE, flags).decode(body);
    case TextEncoding::Utf16BE:
        return QStringDecoder(QStringConverter::Utf16BE, flags).decode(body);
    case TextEncoding::Ansi:
        break;
    }
    return QStringDecoder(codePage.toLatin1().constData(), flags).decode(body);
}

void loadAndSave(const QByteArray &bytes, TextEncoding encoding, const QString &codePage,
                 bool byteExact)
{
    const QByteArrayView body = QByteArrayView(bytes).sliced(byteOrderMark(encoding).size());
    QString text;
    try {
        text = decodeProjectText(bytes, encoding, codePage);
    } catch (const Error &e) {
        // The inputs stay far below the capacity, so refusing bytes is the only failure.
        check(e.message() == noMapping);
        check(encoding != TextEncoding::Utf8 || !isValidUtf8(body));
        return;
    }
    check(encoding != TextEncoding::Utf8 || isValidUtf8(body));

    const QByteArray saved = encodeProjectText(text, encoding, codePage);
    check(detectEncoding(saved) == encoding);
    check(decodeProjectText(saved, encoding, codePage) == text);
    if (byteExact && !hasLoneBreak(rawText(body, encoding, codePage)))
        check(saved == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TextEncoding encoding = detectEncoding(bytes);
    loadAndSave(bytes, encoding, u"windows-1251"_s, true);
    // A multi-byte code page as well, whose decoder and encoder are the likeliest to disagree.
    // Its text must survive, but not always its bytes: Shift_JIS gives some characters two
    // codes (NEC's rows and IBM's), and a save writes one of them.
    if (encoding == TextEncoding::Ansi)
        loadAndSave(bytes, encoding, u"Shift_JIS"_s, false);
    return 0;
}

#include "projectfile.h"

#include "error.h"
#include "platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// Stateless, so that a sequence cut off at the end of the file counts as invalid instead of
// waiting for bytes that never come; ConvertInitialBom, so that a second mark after the one we
// skip stays part of the text instead of silently vanishing.
constexpr QStringConverter::Flags decodeFlags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
constexpr QStringConverter::Flags encodeFlags = QStringConverter::Flag::Stateless;

QString noMappingMessage()
{
    return u"No mapping for the Unicode character exists in the target multi-byte code page"_s;
}

QString codePageOrSystem(const QString &codePage)
{
    return codePage.isEmpty() ? ansiCodePageName() : codePage;
}

// What a converter for one of our encodings is built from: one of Qt's own encodings, or a
// code page name the codecs look up.
struct Codec
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    QByteArray name; // empty: `encoding`
};

Codec codecFor(TextEncoding encoding, const QString &codePage)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return { QStringConverter::Utf8, {} };
    case TextEncoding::Utf16LE:
        return { QStringConverter::Utf16LE, {} };
    case TextEncoding::Utf16BE:
        return { QStringConverter::Utf16BE, {} };
    case TextEncoding::Ansi:
        break;
    }
#ifdef Q_OS_WIN
    // The system's own page is always known, ICU or not: the system converts it (platform.h).
    if (codePage.isEmpty())
        return { QStringConverter::System, {} };
#endif
    const QString name = codePageOrSystem(codePage);
    Codec codec{ QStringConverter::Utf8, name.toLatin1() };
    if (name.isEmpty() || !QStringDecoder(codec.name.constData()).isValid())
        throw Error(u"Unknown code page \"%1\""_s.arg(name));
    return codec;
}

// Built in place, never moved: a converter backed by ICU keeps pointers into itself, so a moved
// one would count its errors in the object it was moved from.
template<typename Converter>
Converter makeConverter(const Codec &codec, QStringConverter::Flags flags)
{
    return codec.name.isEmpty() ? Converter(codec.encoding, flags)
                                : Converter(codec.name.constData(), flags);
}

QString encodingName(TextEncoding encoding, const QString &codePage)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return u"UTF-8"_s;
    case TextEncoding::Utf16LE:
        return u"UTF-16LE"_s;
    case TextEncoding::Utf16BE:
        return u"UTF-16BE"_s;
    case TextEncoding::Ansi:
        break;
    }
    return u"code page "_s + codePageOrSystem(codePage);
}

// Every lone CR and lone LF made CR LF. Most files already use CR LF throughout and come back
// without a copy.
QString withCrLf(QString text)
{
    const qsizetype size = text.size();
    const auto *chars = reinterpret_cast<const char16_t *>(text.utf16());
    // Almost every character is above CR, so one comparison lets it pass.
    const auto isBreak = [](char16_t c) { return c <= u'\r' && (c == u'\r' || c == u'\n'); };
    qsizetype lone = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!isBreak(chars[i]))
            continue;
        if (chars[i] == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        else
            ++lone;
    }
    if (lone == 0)
        return text;
    QString result;
    result.reserve(size + lone);
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!isBreak(chars[i]))
            continue;
        result.append(QStringView(chars + start, i - start)).append(u"\r\n");
        if (chars[i] == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    result.append(QStringView(chars + start, size - start));
    return result;
}

// 1-based line of the character at `position`, counting breaks as ProjectText does.
qsizetype lineOf(QStringView text, qsizetype position)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < position; ++i) {
        if (text[i] == u'\n'
            || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

// Length of the character at `i`: 2 for a surrogate pair, else 1.
qsizetype characterLength(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The error for the character at `index` of `text`, which the encoding cannot hold; an index
// past the end blames the text as a whole.
Error unencodableAt(QStringView text, qsizetype index, TextEncoding encoding,
                    const QString &codePage)
{
    // Only a sequence of characters fails, never one alone (a stateful code page).
    if (index < 0 || index >= text.size())
        return Error(u"The text cannot be written in %1"_s.arg(encodingName(encoding, codePage)));
    const char32_t codePoint = characterLength(text, index) == 2
            ? QChar::surrogateToUcs4(text[index], text[index + 1])
            : char32_t(text[index].unicode());
    return Error(u"The character U+%1 on line %2 cannot be written in %3"_s.arg(
            QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0'),
            QString::number(lineOf(text, index)), encodingName(encoding, codePage)));
}

// The error for the first character of `text` that does not survive the trip through the
// encoding and back.
Error unencodableError(QStringView text, TextEncoding encoding, const QString &codePage)
{
    const Codec codec = codecFor(encoding, codePage);
    auto encoder = makeConverter<QStringEncoder>(codec, encodeFlags);
    auto decoder = makeConverter<QStringDecoder>(codec, decodeFlags);
    qsizetype i = 0;
    while (i < text.size()) {
        const QStringView character = text.sliced(i, characterLength(text, i));
        // Stateless converters carry nothing from one character to the next; a character the
        // encoding lacks comes back as its stand-in.
        const QByteArray bytes = encoder.encode(character);
        const QString back = decoder.decode(bytes);
        if (back != character)
            break;
        i += character.size();
    }
    return unencodableAt(text, i, encoding, codePage);
}

// `body`, without its mark, decoded; strictly where a byte the encoding leaves undefined would
// not survive the next save.
QString decodeBody(QByteArrayView body, TextEncoding encoding, const QString &codePage)
{
#ifdef Q_OS_WIN
    // Windows converts its own ANSI code page itself, as every other program there reads it.
    if (encoding == TextEncoding::Ansi && codePage.isEmpty()) {
        QString text;
        if (!platform::decodeSystemAnsi(body, text))
            throw Error(noMappingMessage());
        return text;
    }
#endif
    auto decoder = makeConverter<QStringDecoder>(codecFor(encoding, codePage), decodeFlags);
    QString text = decoder.decode(body);
    // Bytes the code page does not define would come back as different bytes on the next save,
    // so an ANSI file is held to the same rule as a UTF-8 one.
    if (decoder.hasError() && (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Ansi))
        throw Error(noMappingMessage());
    return text;
}

QString fullPath(const QString &fileName)
{
    return fileName.isEmpty() ? QString()
                              : QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

Error cannotCreate(const QString &fileName, QString reason)
{
    // The reason ends the sentence without a period of its own, whichever layer worded it.
    while (!reason.isEmpty() && (reason.back().isSpace() || reason.back() == u'.'))
        reason.chop(1);
    return Error(u"Cannot create file \"%1\". %2"_s.arg(fullPath(fileName), reason));
}

} // namespace

TextEncoding detectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    return TextEncoding::Ansi;
}

QByteArray byteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case TextEncoding::Utf16LE:
        return QByteArrayLiteral("\xFF\xFE");
    case TextEncoding::Utf16BE:
        return QByteArrayLiteral("\xFE\xFF");
    case TextEncoding::Ansi:
        break;
    }
    return QByteArray();
}

QString decodeProjectText(const QByteArray &bytes, TextEncoding encoding,
                          const QString &ansiCodePage)
{
    const QByteArray mark = byteOrderMark(encoding);
    QByteArrayView body(bytes);
    if (!mark.isEmpty() && body.startsWith(mark))
        body = body.sliced(mark.size());
    // No encoding gives more than one character for three bytes, so a body this large is
    // refused before it is decoded into memory.
    if (body.size() / 3 > MemoCapacity)
        throw Error(u"Text exceeds memo capacity"_s);
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    if (utf16 && body.size() % 2 != 0)
        throw Error(noMappingMessage()); // a last half character would be dropped silently
    QString text = withCrLf(decodeBody(body, encoding, ansiCodePage));
    if (text.size() > MemoCapacity)
        throw Error(u"Text exceeds memo capacity"_s);
    return text;
}

QByteArray encodeProjectText(const QString &text, TextEncoding encoding,
                             const QString &ansiCodePage)
{
#ifdef Q_OS_WIN
    // Windows converts its own ANSI code page itself, as every other program there writes it.
    if (encoding == TextEncoding::Ansi && ansiCodePage.isEmpty()) {
        QByteArray bytes; // the ANSI code page has no mark
        qsizetype unencodable = 0;
        if (!platform::encodeSystemAnsi(text, bytes, unencodable))
            throw unencodableAt(text, unencodable, encoding, ansiCodePage);
        return bytes;
    }
#endif
    const Codec codec = codecFor(encoding, ansiCodePage);
    auto encoder = makeConverter<QStringEncoder>(codec, encodeFlags);
    QByteArray result = byteOrderMark(encoding);
    const qsizetype markSize = result.size();
    result.resize(markSize + encoder.requiredSpace(text.size()));
    char *end = encoder.appendToBuffer(result.data() + markSize, text);
    result.truncate(end - result.constData());
    // A code page may stand in a look-alike for a character it lacks without reporting it, so
    // an ANSI text must come back unchanged from its bytes, as the next load would read them.
    // The UTF encoders report their one failure, a lone surrogate, themselves.
    bool faithful = !encoder.hasError();
    if (faithful && encoding == TextEncoding::Ansi) {
        auto decoder = makeConverter<QStringDecoder>(codec, decodeFlags);
        faithful = QString(decoder.decode(QByteArrayView(result).sliced(markSize))) == text;
    }
    if (!faithful)
        throw unencodableError(text, encoding, ansiCodePage);
    return result;
}

bool isKnownCodePage(const QString &codePage)
{
    try {
        codecFor(TextEncoding::Ansi, codePage);
        return true;
    } catch (const Error &) {
        return false;
    }
}

QByteArray readProjectFile(const QString &fileName)
{
    // Decoding refuses any body of 3 * MemoCapacity + 3 bytes or more before it looks at it, so
    // a file of this many bytes is refused however long it is. Reading stops here, and a huge
    // file or an endless device costs bounded memory instead of all there is.
    constexpr qsizetype refusedLength = 3 * MemoCapacity + 6;
    QByteArray bytes;
    QString reason;
    if (!platform::readWholeFile(fileName, bytes, reason, refusedLength))
        throw Error(u"Cannot open file \"%1\". %2"_s.arg(fullPath(fileName), reason));
    return bytes;
}

void writeProjectFile(const QString &fileName, const QByteArray &bytes)
{
    if (fileName.isEmpty())
        throw cannotCreate(fileName, platform::noSuchFileReason());
    // QSaveFile writes a temporary sibling and renames it over the file only once every byte
    // is down, so a failure leaves the old file as it was; it keeps the old file's permissions.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        // QSaveFile refuses a read-only file itself, in words of its own that repeat the name;
        // the message gives the system's reason, as for every other file that cannot be created.
        const QFileInfo existing(fileName);
        const bool readOnly = existing.isFile() && !existing.isWritable();
        throw cannotCreate(fileName,
                           readOnly ? platform::accessDeniedReason() : file.errorString());
    }
    // The bytes are flushed and checked before commit(): Qt's commit() renames the temporary
    // file over the old one even when its own final flush failed (a full disk), which would
    // replace the project file by a short one and report success.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        file.cancelWriting();
        throw Error(u"Stream write error"_s);
    }
}

QString loadProjectFile(const QString &fileName, TextEncoding &encoding,
                        const QString &ansiCodePage)
{
    const QByteArray bytes = readProjectFile(fileName);
    encoding = detectEncoding(bytes);
    return decodeProjectText(bytes, encoding, ansiCodePage);
}

void saveProjectFile(const QString &fileName, const QString &text, TextEncoding encoding,
                     const QString &ansiCodePage)
{
    writeProjectFile(fileName, encodeProjectText(text, encoding, ansiCodePage));
}

void UpdateFileHistory(FileHistory &history, const QString &name)
{
    if (!history.contains(name))
        history.append(name);
    while (history.size() > FileHistory::DropDownCount)
        history.removeAt(0);
}

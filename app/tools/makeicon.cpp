// Renders the program's SVG icon into a Windows .ico: one PNG-compressed image per size, the
// form every Windows since Vista reads.
//   kelvane-make-icon ICON.svg OUT.ico

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>

namespace {

// The exit statuses.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// The .ico layout: a header (reserved, type, count), one directory entry per image, then the
// images themselves.
constexpr quint32 headerBytes = 6;
constexpr quint32 entryBytes = 16;
constexpr int largestSize = 256; // written as 0, since an entry holds a size in one byte

void appendLE16(QByteArray &out, quint16 value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void appendLE32(QByteArray &out, quint32 value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvane-make-icon ICON.svg OUT.ico\n");
        return exitUsage;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "kelvane-make-icon: cannot read %s\n", argv[1]);
        return exitFailure;
    }
    const int sizes[] = { 16, 24, 32, 48, largestSize };
    QList<QByteArray> images;
    for (const int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        images.append(png);
    }

    QByteArray ico;
    appendLE16(ico, 0); // reserved
    appendLE16(ico, 1); // an icon, not a cursor
    appendLE16(ico, quint16(std::size(sizes)));
    quint32 offset = quint32(headerBytes + entryBytes * std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const int size = sizes[i];
        ico.append(char(size == largestSize ? 0 : size)); // width
        ico.append(char(size == largestSize ? 0 : size)); // height
        ico.append(char(0)); // no palette
        ico.append(char(0)); // reserved
        appendLE16(ico, 1); // colour planes
        appendLE16(ico, 32); // bits per pixel: 8 for each of red, green, blue and alpha
        appendLE32(ico, quint32(images[qsizetype(i)].size()));
        appendLE32(ico, offset);
        offset += quint32(images[qsizetype(i)].size());
    }
    for (const QByteArray &png : images)
        ico.append(png);

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.commit()) {
        std::fprintf(stderr, "kelvane-make-icon: cannot write %s\n", argv[2]);
        return exitFailure;
    }
    return 0;
}

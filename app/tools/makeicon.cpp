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
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "kelvane-make-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const int sizes[] = { 16, 24, 32, 48, 256 };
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
    quint32 offset = quint32(6 + 16 * std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const int size = sizes[i];
        ico.append(char(size == 256 ? 0 : size)); // 0 means 256
        ico.append(char(size == 256 ? 0 : size));
        ico.append(char(0)); // no palette
        ico.append(char(0)); // reserved
        appendLE16(ico, 1); // colour planes
        appendLE16(ico, 32); // bits per pixel
        appendLE32(ico, quint32(images[qsizetype(i)].size()));
        appendLE32(ico, offset);
        offset += quint32(images[qsizetype(i)].size());
    }
    for (const QByteArray &png : images)
        ico.append(png);

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.commit()) {
        std::fprintf(stderr, "kelvane-make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

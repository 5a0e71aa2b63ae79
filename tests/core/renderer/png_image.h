#pragma once

#include <QByteArray>
#include <QString>

namespace lirenna::test {

// An 8-bit RGB picture, rows top to bottom, 3 bytes a pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    QByteArray rgb;

    bool isNull() const { return width <= 0 || height <= 0; }
};

// Minimal PNG reading and writing (8-bit RGB, not interlaced) on Qt Core's zlib,
// so that render tests of the core need no image library.
bool writePng(const QString& path, const RgbImage& image);
RgbImage readPng(const QString& path);

} // namespace lirenna::test

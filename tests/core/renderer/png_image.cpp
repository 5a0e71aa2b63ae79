/*
 * Writes and reads minimal PNG files for RgbImage, which holds three bytes per pixel. writePng
 * prefixes each row with filter byte 0, compresses all rows with qCompress into one data chunk,
 * and wraps the signature with header, data and end chunks, each written as length, type, data and
 * CRC. readPng walks the chunks, accepts only the header layout writePng emits, joins the data
 * chunks, restores the length prefix qUncompress needs, and undoes filters 0 to 4 row by row. Any
 * failure gives a default RgbImage.
 */
#include "png_image.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <cstdlib>

namespace lirenna::test {

namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

// The reflected CRC-32 that PNG chunks carry. The byte table is built once, on the first call, and
// the register starts and ends inverted.
quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        c = table[(c ^ static_cast<quint8>(b)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// The length field counts only the data, while the CRC covers type and data, so an empty IEND
// chunk takes 12 bytes.
QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(static_cast<quint32>(data.size())) + body + be32(crc32(body));
}

// Picks whichever of left a, up b and up-left c is nearest to a + b − c, with ties going to a,
// then b. For 10, 20 and 15 the estimate is 15, so c wins.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

} // namespace

bool writePng(const QString& path, const RgbImage& image)
{
    // For width 2 and height 1 the row is 6 bytes, and raw holds 7 bytes with the filter byte.
    const qsizetype row = qsizetype(image.width) * 3;
    QByteArray raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.append('\0');
        raw.append(image.rgb.constData() + y * row, row);
    }
    QByteArray header = be32(static_cast<quint32>(image.width)) + be32(static_cast<quint32>(image.height));
    header.append("\x08\x02\x00\x00\x00", 5);
    // qCompress prefixes the zlib stream with its length; PNG wants the stream alone.
    const QByteArray data =
        signature + chunk("IHDR", header) + chunk("IDAT", qCompress(raw, 9).mid(4)) + chunk("IEND", {});
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

RgbImage readPng(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    if (!data.startsWith(signature)) {
        return {};
    }
    RgbImage image;
    QByteArray compressed;
    // Every chunk needs 12 bytes besides its data, and types other than header and data are
    // skipped.
    for (qsizetype at = signature.size(); at + 12 <= data.size();) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        const QByteArray type = data.mid(at + 4, 4);
        const QByteArray body = data.mid(at + 8, length);
        if (type == "IHDR") {
            image.width = int(qFromBigEndian<quint32>(body.constData()));
            image.height = int(qFromBigEndian<quint32>(body.constData() + 4));
            if (body.mid(8, 5) != QByteArray("\x08\x02\x00\x00\x00", 5)) {
                return {};
            }
        } else if (type == "IDAT") {
            compressed += body;
        }
        at += 12 + length;
    }
    const qsizetype row = qsizetype(image.width) * 3;
    // The prefix is rebuilt from the header as (row + 1) × height, and a result of any other size
    // rejects the file.
    const QByteArray raw = qUncompress(be32(static_cast<quint32>((row + 1) * image.height)) + compressed);
    if (image.isNull() || raw.size() != (row + 1) * image.height) {
        return {};
    }
    image.rgb = QByteArray(row * image.height, '\0');
    auto* out = reinterpret_cast<quint8*>(image.rgb.data());
    for (int y = 0; y < image.height; ++y) {
        const int filter = static_cast<quint8>(raw[y * (row + 1)]);
        const auto* in = reinterpret_cast<const quint8*>(raw.constData() + y * (row + 1) + 1);
        quint8* cur = out + y * row;
        const quint8* up = y > 0 ? cur - row : nullptr;
        for (qsizetype i = 0; i < row; ++i) {
            // a is the same channel one pixel to the left, b the byte above and c the byte
            // above-left, each 0 outside the image. All three are read from cur and up, which
            // already hold decoded bytes, and each sum wraps mod 256 when stored.
            const int a = i >= 3 ? cur[i - 3] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= 3) ? up[i - 3] : 0;
            int v = in[i];
            switch (filter) {
            case 0:
                break;
            case 1:
                v += a;
                break;
            case 2:
                v += b;
                break;
            case 3:
                v += (a + b) / 2;
                break;
            case 4:
                v += paeth(a, b, c);
                break;
            default:
                return {};
            }
            cur[i] = static_cast<quint8>(v);
        }
    }
    return image;
}

} // namespace lirenna::test

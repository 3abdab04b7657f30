// SPDX-License-Identifier: MIT
#include "PngEncoder.h"

#include <QImage>
#include <QVector>

#include <new>

#ifdef ICONLIB_HAVE_LIBDEFLATE
#  include "PngRowFilter.h"
#  include "ReusePool.h"

#  include <libdeflate.h>

#  include <array>
#  include <cstring>
#  include <memory>
#  include <vector>
#else
#  include <QBuffer>
#endif

namespace {

const int kMaxPaletteColours = 256;
// The palette costs four bytes a colour (PLTE and tRNS); in a small picture of many alpha steps that
// outweighs what the palette saves, so such a picture needs this many pixels a colour.
const int kMinPixelsPerColour = 48;

// The straight colour of a pixel of a picture in ARGB32 or ARGB32_Premultiplied. Converting the whole
// picture with Qt would hand large ones to Qt's thread pool, which waits for ever for a thread that
// cannot be started (a 32-bit host short of address space).
inline QRgb straight(QRgb pixel, bool premultiplied)
{
    return premultiplied ? qUnpremultiply(pixel) : pixel;
}

// The picture's colours, and each pixel's index among them; false when it has more than 256.
class PaletteMap
{
public:
    bool build(const QImage &image, bool premultiplied, uchar *indices, int stride)
    {
        m_palette.resize(0);
        m_used.fill(false);
        const int width = image.width();
        const int height = image.height();
        // Pictures are mostly runs of one colour (transparent, the icon's): the last one is looked up once.
        QRgb last = 0;
        int lastIndex = -1;
        for (int y = 0; y < height; ++y) {
            const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            uchar *target = indices + qint64(y) * stride;
            for (int x = 0; x < width; ++x) {
                if (lastIndex < 0 || source[x] != last) {
                    last = source[x];
                    lastIndex = indexOf(straight(last, premultiplied));
                    if (lastIndex < 0)
                        return false;
                }
                target[x] = uchar(lastIndex);
            }
        }
        return true;
    }

    const QVector<QRgb> &palette() const { return m_palette; }

private:
    static constexpr int kSlots = 1024;

    // Open addressing over four times as many slots as colours.
    int indexOf(QRgb colour)
    {
        for (uint slot = (colour * 2654435761u) >> 22;; slot = (slot + 1) % kSlots) {
            if (!m_used[slot]) {
                if (m_palette.size() == kMaxPaletteColours)
                    return -1;
                m_used[slot] = true;
                m_keys[slot] = colour;
                m_values[slot] = uchar(m_palette.size());
                m_palette.append(colour);
                return m_values[slot];
            }
            if (m_keys[slot] == colour)
                return m_values[slot];
        }
    }

    QVector<QRgb> m_palette;
    std::array<bool, kSlots> m_used{};
    std::array<QRgb, kSlots> m_keys{};
    std::array<uchar, kSlots> m_values{};
};

bool paletteWorthIt(const QImage &image, int colours)
{
    return qint64(image.width()) * image.height() >= qint64(kMinPixelsPerColour) * colours;
}

#ifdef ICONLIB_HAVE_LIBDEFLATE

// libdeflate's level 7: measured on 900 icons of the Adwaita, Papirus and breeze themes at 64 and 256
// pixels, in about two thirds of the time of Qt's writer (zlib level 3 or 6), 10 to 15 % smaller, and
// no file larger. Level 6 and below fall far behind zlib on rows that repeat (a 256x256 gradient:
// 8340 bytes against zlib's 4876); measured again on every icon of those themes, level 6 makes some
// palette pictures 1.6 to 2.9 times as large, and even for pictures without a palette alone (at 64
// pixels, where it saves a tenth of their time) some of breeze 16 % larger.
const int kLevel = 7;

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};

// What is kept from picture to picture (ReusePool): the compressor and the buffers of the rows.
struct EncoderMemory
{
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    std::vector<uchar> rows;
    PngRowFilter filter;
    std::vector<uchar> previous;
    std::vector<uchar> current;
    PaletteMap palette;
    QByteArray png;
};

// Buffers of pictures larger than this are not kept.
const size_t kKeptBytes = 1024 * 1024;

void trim(std::vector<uchar> &buffer)
{
    if (buffer.capacity() > kKeptBytes)
        std::vector<uchar>().swap(buffer);
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char *type, const uchar *data, int size)
{
    appendBigEndian(out, quint32(size));
    out.append(type, 4);
    quint32 crc = libdeflate_crc32(0, type, 4);
    // A null buffer would restart the checksum.
    if (size > 0) {
        out.append(reinterpret_cast<const char *>(data), size);
        crc = libdeflate_crc32(crc, data, size_t(size));
    }
    appendBigEndian(out, crc);
}

void appendHeader(QByteArray &out, const QImage &image, uchar colourType)
{
    out.append("\x89PNG\r\n\x1a\n", 8);
    uchar header[13];
    const quint32 width = quint32(image.width());
    const quint32 height = quint32(image.height());
    for (int i = 0; i < 4; ++i) {
        header[i] = uchar(width >> (24 - 8 * i));
        header[4 + i] = uchar(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bits per sample or palette index
    header[9] = colourType;
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
    appendChunk(out, "IHDR", header, sizeof header);
}

void appendPalette(QByteArray &out, const QVector<QRgb> &palette)
{
    std::vector<uchar> colours;
    std::vector<uchar> alpha;
    for (const QRgb colour : palette) {
        colours.insert(colours.end(), {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))});
        alpha.push_back(uchar(qAlpha(colour)));
    }
    appendChunk(out, "PLTE", colours.data(), int(colours.size()));
    // Entries after the last translucent one are opaque without being written.
    while (!alpha.empty() && alpha.back() == 255)
        alpha.pop_back();
    if (!alpha.empty())
        appendChunk(out, "tRNS", alpha.data(), int(alpha.size()));
}

// This thread's compressor, made at its first picture.
libdeflate_compressor *compressor(EncoderMemory &memory)
{
    if (!memory.compressor)
        memory.compressor.reset(libdeflate_alloc_compressor(kLevel));
    return memory.compressor.get();
}

// The compressed rows as the IDAT chunk, compressed in place, then the end.
bool appendData(EncoderMemory &memory)
{
    QByteArray &out = memory.png;
    const size_t bound = libdeflate_zlib_compress_bound(nullptr, memory.rows.size());
    const int start = out.size();
    out.resize(start + 8 + int(bound));
    uchar *chunk = reinterpret_cast<uchar *>(out.data()) + start;
    libdeflate_compressor *deflate = compressor(memory);
    const size_t size =
            deflate ? libdeflate_zlib_compress(deflate, memory.rows.data(), memory.rows.size(), chunk + 8, bound) : 0;
    if (size == 0)
        return false;
    for (int i = 0; i < 4; ++i)
        chunk[i] = uchar(size >> (24 - 8 * i));
    std::memcpy(chunk + 4, "IDAT", 4);
    const quint32 crc = libdeflate_crc32(0, chunk + 4, size + 4);
    out.resize(start + 8 + int(size));
    appendBigEndian(out, crc);
    appendChunk(out, "IEND", nullptr, 0);
    return true;
}

void rgbaRows(EncoderMemory &memory, const QImage &image, bool premultiplied)
{
    const size_t size = size_t(image.width()) * 4;
    memory.rows.resize(0);
    memory.previous.assign(size, 0);
    memory.current.resize(size);
    memory.filter.start(int(size));
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = memory.current.data();
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = straight(source[x], premultiplied);
            out[4 * x] = uchar(qRed(pixel));
            out[4 * x + 1] = uchar(qGreen(pixel));
            out[4 * x + 2] = uchar(qBlue(pixel));
            out[4 * x + 3] = uchar(qAlpha(pixel));
        }
        memory.filter.append(memory.current.data(), memory.previous.data(), memory.rows);
        memory.previous.swap(memory.current);
    }
}

// The palette picture: each row its filter byte (none, as libpng writes palette pictures) and indices.
bool encodePalette(EncoderMemory &memory, const QImage &image, bool premultiplied)
{
    const int stride = image.width() + 1;
    memory.rows.assign(size_t(stride) * image.height(), 0);
    if (!memory.palette.build(image, premultiplied, memory.rows.data() + 1, stride)
        || !paletteWorthIt(image, memory.palette.palette().size()))
        return false;
    appendHeader(memory.png, image, 3);
    appendPalette(memory.png, memory.palette.palette());
    return appendData(memory);
}

bool encodeRgba(EncoderMemory &memory, const QImage &image, bool premultiplied)
{
    rgbaRows(memory, image, premultiplied);
    appendHeader(memory.png, image, 6);
    return appendData(memory);
}

QByteArray encodePicture(EncoderMemory &memory, const QImage &image, bool premultiplied)
{
    // The buffer of the last picture is used again once its answer has let go of it.
    if (!memory.png.isDetached() || size_t(memory.png.capacity()) > kKeptBytes)
        memory.png = QByteArray();
    memory.png.reserve(64 * 1024);
    memory.png.resize(0);
    if (encodePalette(memory, image, premultiplied))
        return memory.png;
    memory.png.resize(0);
    return encodeRgba(memory, image, premultiplied) ? memory.png : QByteArray();
}

QByteArray encodeStraight(const QImage &image, bool premultiplied)
{
    const ReusePool<EncoderMemory>::Lease memory = ReusePool<EncoderMemory>::take();
    QByteArray png = encodePicture(*memory, image, premultiplied);
    trim(memory->rows);
    trim(memory->previous);
    trim(memory->current);
    memory->filter.trim(kKeptBytes);
    if (size_t(png.size()) > kKeptBytes)
        memory->png = QByteArray();
    return png;
}

#else

// zlib level 3 through QImage's quality scale (quality 60) up to 256x256 pixels, Qt's default level
// above: measured on the Adwaita icons at 16 to 512 pixels, palette pictures are then written several
// times faster than Qt's default encoding and are never more than a quarter larger.
const int kSmallPaletteQuality = 60;
const qint64 kSmallPicturePixels = 256 * 256;

QByteArray write(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG", quality) ? bytes : QByteArray();
}

QByteArray encodeStraight(const QImage &image, bool premultiplied)
{
    QImage indexed(image.size(), QImage::Format_Indexed8);
    PaletteMap palette;
    if (!indexed.isNull() && palette.build(image, premultiplied, indexed.bits(), indexed.bytesPerLine())
        && paletteWorthIt(image, palette.palette().size())) {
        indexed.setColorTable(palette.palette());
        const qint64 pixels = qint64(image.width()) * image.height();
        return write(indexed, pixels <= kSmallPicturePixels ? kSmallPaletteQuality : -1);
    }
    if (!premultiplied)
        return write(image, -1);
    QImage straightImage(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height() && !straightImage.isNull(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        auto *target = reinterpret_cast<QRgb *>(straightImage.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            target[x] = qUnpremultiply(source[x]);
    }
    return straightImage.isNull() ? QByteArray() : write(straightImage, -1);
}

#endif

QByteArray encodeAny(const QImage &image)
{
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return encodeStraight(image, image.format() == QImage::Format_ARGB32_Premultiplied);
    // Other formats come only from tests and tools, in small pictures.
    return encodeStraight(image.convertToFormat(QImage::Format_ARGB32), false);
}

}

QByteArray PngEncoder::encode(const QImage &image)
{
    if (image.isNull())
        return QByteArray();
    // Short of memory (a 32-bit host and a large picture), a row buffer throws: nothing is encoded.
    try {
        return encodeAny(image);
    } catch (const std::bad_alloc &) {
        return QByteArray();
    }
}

// SPDX-License-Identifier: MIT
// The cache pictures' PNG encoding: the same pixels whatever the encoding chosen.
#include "PngEncoder.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {

// An antialiased white disc on transparent, as a one-colour icon is drawn: 256 colours at most.
QImage disc(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(1.5, 1.5, size - 3.2, size - 3.2));
    return image;
}

// A gradient: far more than 256 colours.
QImage gradient(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size, size);
    fill.setColorAt(0, QColor(255, 0, 0, 30));
    fill.setColorAt(1, QColor(0, 0, 255, 255));
    painter.fillRect(image.rect(), fill);
    return image;
}

// count distinct opaque colours, one per pixel in turn, over size x size pixels.
QImage colours(int count, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int i = 0; i < size * size; ++i) {
        const int colour = i % count;
        image.setPixel(i % size, i / size, qRgb(colour % 256, colour / 256 * 64, 128));
    }
    return image;
}

// Rows that each rise from a random value in a random step from byte to byte, alpha included, so that
// the Sub filter (a byte less the one of the pixel on its left) leaves the least of each row, and a
// Sub filter that took the byte three back would leave even less and be chosen.
QImage ramps(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        const int start = random.bounded(256);
        const int step = random.bounded(1, 4);
        for (int x = 0; x < size; ++x) {
            const auto byte = [&](int channel) { return (start + step * (4 * x + channel)) & 0xff; };
            image.setPixel(x, y, qRgba(byte(0), byte(1), byte(2), byte(3)));
        }
    }
    return image;
}

// A plane of colour that slopes in both directions, with random noise: the Paeth filter, which
// predicts a pixel from its left, upper and upper left neighbours, leaves the least of it, and the
// noise makes its predictor tie between neighbours of different values in every row.
QImage slopes(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const auto at = [&](int slopeX, int slopeY) {
                return (slopeX * x + slopeY * y + random.bounded(4)) & 0xff;
            };
            image.setPixel(x, y, qRgba(at(3, 1), at(1, 2), at(2, 3), 0xff - (at(1, 1) & 0x3f)));
        }
    }
    return image;
}

// An icon of many colours as it lies in its picture: transparent rows above and below, and between them
// bands of rows that repeat the one above, each band a different row of ramps.
QImage bands(int size)
{
    const QImage rows = ramps(2, size);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = size / 4; y < size * 3 / 4; ++y)
        std::memcpy(image.scanLine(y), rows.constScanLine(y / 8), size_t(image.bytesPerLine()));
    return image;
}

QImage decode(const QByteArray &png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

QByteArray defaultEncoding(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}

class TestPngEncoder : public QObject
{
    Q_OBJECT

private slots:
    void keepsEveryPixel_data();
    void keepsEveryPixel();
    void nullImageGivesNothing();
};

void TestPngEncoder::keepsEveryPixel_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("palette");
    // The palette's own chunks outweigh a picture of a hundred bytes; sizes compare for drawn icons.
    QTest::addColumn<bool>("compareSize");

    QImage transparent(64, 48, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    // Too few pixels for a palette of all its alpha steps.
    QTest::newRow("one colour, 16 px") << disc(16) << false << true;
    QTest::newRow("one colour, 256 px") << disc(256) << true << true;
    QTest::newRow("fully transparent") << transparent << true << false;
    QTest::newRow("gradient, 256 px") << gradient(256) << false << true;
    // The palette holds 256 colours at most: one more takes the other path, whole.
    QTest::newRow("256 colours") << colours(256, 128) << true << false;
    QTest::newRow("257 colours") << colours(257, 128) << false << false;
    // Rows that each filter must write for the decoder to undo exactly.
    QTest::newRow("ramps along the rows") << ramps(1, 128) << false << false;
    QTest::newRow("noisy slopes") << slopes(1, 128) << false << false;
    // Rows whose length is no multiple of the processor's vectors, down to a single pixel after the first.
    QTest::newRow("ramps, 37 px") << ramps(3, 37) << false << false;
    QTest::newRow("noisy slopes, 2 px") << slopes(2, 2) << false << false;
    // Rows whose filter is known without the search: all transparent after transparent and after
    // coloured rows, and coloured rows that repeat the one above.
    QTest::newRow("transparent and repeated rows") << bands(128) << false << false;
}

void TestPngEncoder::keepsEveryPixel()
{
    QFETCH(QImage, image);
    QFETCH(bool, palette);
    QFETCH(bool, compareSize);

    const QByteArray png = PngEncoder::encode(image);
    const QImage decoded = decode(png);
    QCOMPARE(decoded.size(), image.size());
    QCOMPARE(decoded.format() == QImage::Format_Indexed8, palette);
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), image);
    // Never much larger than Qt's default encoding of the same picture.
    QVERIFY2(!compareSize || png.size() <= defaultEncoding(image).size() * 5 / 4,
             qPrintable(QStringLiteral("%1 bytes against %2").arg(png.size()).arg(defaultEncoding(image).size())));
}

void TestPngEncoder::nullImageGivesNothing()
{
    QVERIFY(PngEncoder::encode(QImage()).isEmpty());
}

QTEST_GUILESS_MAIN(TestPngEncoder)
#include "tst_pngencoder.moc"

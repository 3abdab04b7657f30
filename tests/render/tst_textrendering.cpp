// SPDX-License-Identifier: MIT
// In a process that owns a QGuiApplication the font database is there, and text in icons is drawn.
#include "IconPainter.h"
#include "PixelCensus.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// The test relies on QTEST_MAIN making the application object before the slot runs, so the first
// check confirms that it is a QGuiApplication or a class derived from it.
class TestTextRendering : public QObject
{
    Q_OBJECT

private slots:
    void textIsDrawnWithGuiApplication();
};

void TestTextRendering::textIsDrawnWithGuiApplication()
{
    QVERIFY(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    // Without a font no glyph can be drawn, so such a machine skips the test instead of failing
    // it.
    if (QFontDatabase().families().isEmpty())
        QSKIP("no fonts installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray icon("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 48\">"
                          "<text x=\"2\" y=\"40\" font-size=\"36\" fill=\"red\">Ag</text></svg>");
    const QString path = folder.filePath(QStringLiteral("text.png"));

    QVERIFY(IconPainter::paintToFile(icon, IconStyle::Light, 64, 48, path));

    const PixelCensus census = PixelCensus::of(QImage(path), qRgb(255, 0, 0));
    // The icon holds nothing but the text, so opaque pixels can come only from its glyphs.
    QVERIFY(census.opaque > 50);
    QCOMPARE(census.offColour, 0);
}

QTEST_MAIN(TestTextRendering)
#include "tst_textrendering.moc"

// SPDX-License-Identifier: MIT
// In a process that owns a QGuiApplication the font database is there, and text in icons is drawn.
#include "IconPainter.h"
#include "PixelCensus.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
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
    if (QFontDatabase().families().isEmpty())
        QSKIP("no fonts installed");
    const QByteArray icon("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 48\">"
                          "<text x=\"2\" y=\"40\" font-size=\"36\" fill=\"red\">Ag</text></svg>");

    const QImage picture = IconPainter::paint(icon, IconStyle::Light, 64, 48);

    QCOMPARE(picture.size(), QSize(64, 48));
    const PixelCensus census = PixelCensus::of(picture, qRgb(255, 0, 0));
    QVERIFY(census.opaque > 50);
    QCOMPARE(census.offColour, 0);
}

QTEST_MAIN(TestTextRendering)
#include "tst_textrendering.moc"

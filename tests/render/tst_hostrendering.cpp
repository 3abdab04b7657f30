// SPDX-License-Identifier: MIT
// The library as iconhost, a host without Qt, drives it: the sample database in both styles, many
// threads asking at once, and icon content meant to break the renderer.
#include "AppFolder.h"
#include "EmbeddedPicture.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconHostRun.h"
#include "PixelCensus.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs iconhost as a separate process on icon databases and judges the picture files it answers
// with by name, size and pixel counts. The helpers build SVG text that is short to write but
// costly or awkward to render. Each row of hostile icons pairs such a text with an Outcome; the
// test stores the icon in a new database, asks the host for one model and turns the Outcome into
// checks on a PixelCensus. The application folder is replaced before every test and data row,
// while the files that icons point at are written once for the whole run.
enum Outcome
{
    Transparent,   // a picture with no visible pixel
    Drawn,         // a picture with visible pixels
    StyleColour,   // a picture with visible pixels, all in the style's colour
    OtherColours,  // a picture with visible pixels, some not in the style's colour
    // Checked for its size alone; no condition on pixels applies to it.
    AnyPicture     // a decodable picture of the requested size
};

// The view box has the 64x48 of the requested picture, so one unit of the drawing is one pixel.
// The xlink prefix is declared here so that content using xlink:href is well-formed.
const char *const kSvgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 64 48\">";
// A rectangle from (16,12) to (48,36), a quarter of the canvas, with no fill of its own. An icon
// that holds it and still comes out Transparent was refused as a whole, not just stripped of its
// bad part.
const QByteArray kBlock("<path d=\"M16 12h32v24H16z\"/>");

QByteArray svg(const QByteArray &content)
{
    return kSvgOpen + content + "</svg>";
}

QByteArray repeated(const QByteArray &text, int count)
{
    QByteArray result;
    // One allocation is enough: 100,000 times "<g>" reserves its 300,000 bytes at once.
    result.reserve(text.size() * count);
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

QByteArray pngBytes(int width, int height, QImage::Format pixels = QImage::Format_RGB32)
{
    return EmbeddedPicture::bytes("PNG", width, height, pixels);
}

QByteArray embeddedPicture(const QByteArray &mimeType, const QByteArray &bytes)
{
    // The element covers the whole canvas whatever the pixel size of the picture in bytes, so the
    // cost of decoding varies while the place on the canvas stays the same.
    return EmbeddedPicture::element("x=\"0\" y=\"0\" width=\"64\" height=\"48\"", mimeType, bytes);
}

// Each entity holds ten references to the one before it, so a1 stands for 10 copies of a0, a2 for
// 100 and a9 for 10^9. The loop must start at 1 because a0 holds plain text.
QByteArray billionLaughs()
{
    QByteArray dtd = "<!DOCTYPE svg [<!ENTITY a0 \"lollollollollollollollollollol\">";
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY a" + QByteArray::number(i) + " \"" + repeated("&a" + QByteArray::number(i - 1) + ";", 10)
                + "\">";
    // The reference sits in a desc element, which draws nothing, so the block is the sole thing
    // that could become visible.
    return dtd + "]>" + svg(kBlock + QByteArray("<desc>&a9;</desc>"));
}

// 100,000 references to an entity of 4000 characters: 296 KB that expand to 400 million characters.
QByteArray entityAmplification()
{
    // The entity refers to no other entity: unlike billionLaughs, the size comes from the number
    // of references and not from nesting.
    return "<!DOCTYPE svg [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>"
            + svg(kBlock + "<g class=\"" + repeated("&e;", 100000) + "\"/>");
}

// count red pictures of side x side, each within the bound of one picture, over the block.
QByteArray manyPictures(int count, int side)
{
    // The block comes last and so is painted over the pictures. It is also what remains visible
    // when the pictures are dropped.
    return svg(repeated(embeddedPicture("image/png", pngBytes(side, side)), count) + kBlock);
}

// One red picture of side x side drawn count times through references.
QByteArray picturesThroughReferences(int count, int side)
{
    // The first 6 characters of the element are "<image", so the id lands between the tag name and
    // the first attribute. This depends on how EmbeddedPicture::element begins its text.
    const QByteArray picture = embeddedPicture("image/png", pngBytes(side, side));
    // Inside defs the picture is not drawn itself; it shows through the use elements alone.
    return svg("<defs>" + picture.left(6) + " id=\"p\"" + picture.mid(6) + "</defs>" + kBlock
               + repeated("<use xlink:href=\"#p\"/>", count));
}

// 2000 references to a group of 2000 paths: four million shapes from 86 KB.
QByteArray referenceFanOut()
{
    return svg("<defs><g id=\"a\">" + repeated("<path d=\"M2 2h4v4z\"/>", 2000) + "</g></defs>"
               + repeated("<use xlink:href=\"#a\"/>", 2000));
}

}

// QtTest runs the private slots: initTestCase once, then init and cleanup around each test
// function and each of its data rows. A slot ending in _data supplies the rows for the function of
// the same name.
class TestHostRendering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sampleDatabaseInBothStyles_data();
    void sampleDatabaseInBothStyles();
    void sixteenThreadsGetOneWholePicture();
    void hostileIconNeverBreaksTheHost_data();
    void hostileIconNeverBreaksTheHost();

private:
    // Runs iconhost in the test's folders with the given style; the feed is a closed port.
    IconHostRun runHost(const QString &style, const QStringList &arguments) const;
    bool writeDatabase(const IconDbContent &content) const;

    // Replaced for each data row, so that a row does not meet the database or files of an earlier
    // one.
    std::unique_ptr<AppFolder> m_folder;
    QTemporaryDir m_files;  // files that hostile icons point at
};

// A failure here makes QtTest skip all the test functions, so they can rely on the files being
// there.
void TestHostRendering::initTestCase()
{
    QVERIFY(m_files.isValid());
    // Each file would leave a mark if an icon managed to load it: red.png fills the canvas,
    // canvas.path is path data that covers it, and lines.css gives a red stroke to a line that has
    // none. A Transparent result therefore shows that the file was not used.
    QVERIFY(TestFiles::writeFile(m_files.filePath(QStringLiteral("red.png")), pngBytes(64, 48)));
    QVERIFY(TestFiles::writeFile(m_files.filePath(QStringLiteral("canvas.path")), "M0 0h64v48H0z"));
    QVERIFY(TestFiles::writeFile(m_files.filePath(QStringLiteral("lines.css")),
                                 ".x { stroke: red; stroke-width: 8; }"));
}

void TestHostRendering::init()
{
    m_folder.reset(new AppFolder);
    QVERIFY(m_folder->isValid());
}

// QtTest calls this after a failed test too, so the folder is released in either case.
void TestHostRendering::cleanup()
{
    m_folder.reset();
}

// The caller's arguments follow the style and the feed, which lets a test add options such as
// --app, --size or --threads before its models.
IconHostRun TestHostRendering::runHost(const QString &style, const QStringList &arguments) const
{
    return IconHostRun::run(*m_folder,
                            QStringList{QStringLiteral("--style"), style, QStringLiteral("--feed"),
                                        QStringLiteral("http://127.0.0.1:1/SoftwareReleaseS.xml")}
                                    + arguments,
                            30000);
}

// The database goes to the place in the application folder where the shipped one belongs, so this
// has to be called before runHost.
bool TestHostRendering::writeDatabase(const IconDbContent &content) const
{
    return FixtureDb::write(m_folder->shippedDbPath(), content);
}

// The light style is expected to draw in white and the dark style in black.
void TestHostRendering::sampleDatabaseInBothStyles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("light") << QStringLiteral("light") << qRgb(255, 255, 255);
    QTest::newRow("dark") << QStringLiteral("dark") << qRgb(0, 0, 0);
}

void TestHostRendering::sampleDatabaseInBothStyles()
{
    QFETCH(QString, style);
    QFETCH(QRgb, colour);
    // One name is in lower case: the check of the file names expects each model spelled just as it
    // was asked for.
    const QStringList models = {QStringLiteral("ZN-100"), QStringLiteral("ZN-220"), QStringLiteral("zn-410"),
                                QStringLiteral("ZR-1200U")};

    // --app points the host at the built application folder instead of the test's own. ZX-9999
    // comes last and is expected to get the default picture.
    const IconHostRun run = runHost(style,
                                    QStringList{QStringLiteral("--app"), AppFolder::builtAppDir() + QLatin1Char('/'),
                                                QStringLiteral("--size"), QStringLiteral("64x48")}
                                            + models + QStringList{QStringLiteral("ZX-9999")});

    QVERIFY(run.finished);
    // The end of the error output is enough to explain a failure and keeps the message short.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput.right(2000)));
    const auto answers = run.answers;
    // A failed QCOMPARE leaves the function, so the indexing below stays within the answers.
    QCOMPARE(answers.size(), models.size() + 1);
    for (int i = 0; i < models.size(); ++i) {
        QCOMPARE(QFileInfo(answers[i].second).fileName(), models[i] + QStringLiteral("_64x48.png"));
        const QImage picture(answers[i].second);
        QCOMPARE(picture.size(), QSize(64, 48));
        const PixelCensus census = PixelCensus::of(picture, colour);
        // More than an eighth of the picture, 384 of 3072 pixels, must be opaque; a few stray
        // pixels do not count as an icon.
        QVERIFY2(census.opaque > 64 * 48 / 8, qPrintable(models[i]));
        QCOMPARE(census.offColour, 0);
        // Two opposite corners must stay transparent, which a painted background would break.
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(picture.pixel(63, 47)), 0);
    }
    QCOMPARE(QFileInfo(answers.last().second).fileName(), FixtureNames::defaultPicture(64, 48));
    QCOMPARE(QImage(answers.last().second).size(), QSize(64, 48));
}

void TestHostRendering::sixteenThreadsGetOneWholePicture()
{
    IconDbContent content = FixtureDb::standard(1, 1);
    // Each added path is a frame 2 units wide: the inner outline runs against the outer one and so
    // cuts a hole. Fifty of them make the drawing take longer, which gives the threads more chance
    // to overlap.
    content.icons[1].second = svg(kBlock + repeated("<path d=\"M2 2h60v44H2z M4 4v40h56V4z\"/>", 50));
    QVERIFY(writeDatabase(content));

    const IconHostRun run = runHost(QStringLiteral("light"),
                                    {QStringLiteral("--threads"), QStringLiteral("16"), QStringLiteral("--size"),
                                     QStringLiteral("512x384"), QStringLiteral("AB-12")});

    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput.right(2000)));
    const auto answers = run.answers;
    // All threads ask for the same model and size, and each gives its own answer line.
    QCOMPARE(answers.size(), 16);
    for (const auto &answer : answers) {
        QCOMPARE(QFileInfo(answer.second).fileName(), QStringLiteral("AB-12_512x384.png"));
        // A file that cannot be decoded loads as a null image of size 0x0 and fails here.
        QCOMPARE(QImage(answer.second).size(), QSize(512, 384));
    }
}

void TestHostRendering::hostileIconNeverBreaksTheHost_data()
{
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<int>("outcome");
    const QByteArray files = QDir(m_files.path()).absolutePath().toUtf8();

    // Drawn is met by the block alone; the row does not say whether the letters show.
    QTest::newRow("text element") << svg(kBlock + QByteArray("<text x=\"4\" y=\"40\" font-size=\"30\">Ag</text>"))
                                  << int(Drawn);
    // With the prefix the tags do not read "svg" and "text", though the namespace makes them the
    // same elements.
    QTest::newRow("text only, prefixed") << QByteArray("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\">"
                                                       "<s:text y=\"20\">A<s:tspan>b</s:tspan></s:text></s:svg>")
                                         << int(Transparent);
    // The text breaks off inside a tag, after a complete block that must not show either.
    QTest::newRow("malformed XML") << QByteArray(kSvgOpen) + kBlock + "<g><path d=\"M0 0h9v9z\"" << int(Transparent);
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first one, after 8 bytes.
    QTest::newRow("not XML at all") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0garbage", 18) << int(Transparent);
    // 50,000 times 17 characters make one attribute of 850,000 bytes, which is still accepted.
    QTest::newRow("huge attribute value")
            << svg("<path d=\"" + repeated("M16 12h32v24H16z ", 50000) + "\"/>") << int(Drawn);
    QTest::newRow("over the size limit") << svg(kBlock + "<!--" + repeated("x", 1100000) + "-->") << int(Transparent);
    QTest::newRow("deep nesting") << svg(repeated("<g>", 100000) + kBlock + repeated("</g>", 100000))
                                  << int(Transparent);
    // The svg element, 62 groups and the path make 64 levels.
    QTest::newRow("nesting at the limit") << svg(repeated("<g>", 62) + kBlock + repeated("</g>", 62)) << int(Drawn);
    QTest::newRow("billion laughs") << billionLaughs() << int(Transparent);
    QTest::newRow("entity amplification") << entityAmplification() << int(Transparent);
    // A document type that declares no entities does not get an icon refused.
    QTest::newRow("document type of an editor") << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                                   "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"
                    + svg(kBlock) << int(StyleColour);
    // An external entity where it would be drawn: a path that fills the canvas.
    QTest::newRow("external entity") << "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file://" + files + "/canvas.path\">]>"
                    + svg("<path d=\"&x;\"/>")
                                     << int(Transparent);
    QTest::newRow("enormous declared size")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1e30\" height=\"1e30\" "
                          "viewBox=\"0 0 64 48\">")
                    + kBlock + "</svg>"
            << int(Drawn);
    // 1e38 still fits a float, which ends near 3.4e38, but four times as much does not. The result
    // is left open as long as a picture comes out.
    QTest::newRow("enormous view box") << QByteArray(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1e38 1e38\">"
            "<path d=\"M0 0h1e38v1e38H0z\"/></svg>")
                                       << int(AnyPicture);
    QTest::newRow("enormous coordinates and stroke")
            << svg("<path d=\"M0 0L1e38 1e38L-1e38 1e38z\" stroke=\"red\" stroke-width=\"1e38\"/>") << int(AnyPicture);
    // The line is 80 units long, and a dash with its gap takes 0.00002, which makes four million
    // dashes.
    QTest::newRow("tiny dashes") << svg("<path d=\"M0 0L64 48\" stroke=\"red\" stroke-dasharray=\"0.00001\"/>")
                                 << int(AnyPicture);
    QTest::newRow("image from a file") << svg("<image width=\"64\" height=\"48\" xlink:href=\"" + files
                                              + "/red.png\"/>")
                                       << int(Transparent);
    // The embedded picture is red as well, so Transparent means that neither address was drawn.
    QTest::newRow("image from a file beside an embedded picture")
            << svg("<image width=\"64\" height=\"48\" href=\"data:image/png;base64,"
                   + pngBytes(4, 4, QImage::Format_ARGB32).toBase64() + "\" xlink:href=\"" + files + "/red.png\"/>")
            << int(Transparent);
    QTest::newRow("image from a file URL")
            << svg("<image width=\"64\" height=\"48\" xlink:href=\"file://" + files + "/red.png\"/>")
            << int(Transparent);
    QTest::newRow("image from the network")
            << svg("<image width=\"64\" height=\"48\" xlink:href=\"http://127.0.0.1:1/red.png\"/>") << int(Transparent);
    QTest::newRow("style sheet from a file") << "<?xml-stylesheet type=\"text/css\" href=\"" + files + "/lines.css\"?>"
                    + svg("<line class=\"x\" x1=\"0\" y1=\"24\" x2=\"64\" y2=\"24\"/>")
                                             << int(Transparent);
    // 1,100,000 pixels, just above the 1,048,576 of a 1024x1024 picture, which is accepted below.
    QTest::newRow("embedded picture too large")
            << svg(embeddedPicture("image/png", pngBytes(1100, 1000))) << int(Transparent);
    QTest::newRow("small embedded picture") << svg(embeddedPicture("image/png", pngBytes(64, 48))) << int(Drawn);
    // The renderer converts a picture with alpha as it loads it, through Qt's thread pool from 128 KiB.
    QTest::newRow("embedded picture with alpha at its limit")
            << svg(embeddedPicture("image/png", pngBytes(181, 181, QImage::Format_ARGB32))) << int(Drawn);
    // At 4 bytes a pixel, 181x181 takes 131,044 bytes, just under 128 KiB (131,072), and 182x182
    // takes 132,496, just over it.
    QTest::newRow("embedded picture with alpha over its limit")
            << svg(embeddedPicture("image/png", pngBytes(182, 182, QImage::Format_ARGB32))) << int(Transparent);
    // Four mebipixels of embedded pictures in all; over that, the pictures are dropped and the rest drawn.
    QTest::newRow("embedded pictures at their total bound") << manyPictures(4, 1024) << int(OtherColours);
    QTest::newRow("100 embedded pictures of 1024x1024") << manyPictures(100, 1024) << int(StyleColour);
    // Stored once but counted at each use: five times one mebipixel exceeds the bound of four.
    QTest::newRow("one embedded picture used five times") << picturesThroughReferences(5, 1024) << int(StyleColour);
    QTest::newRow("reference fan-out") << referenceFanOut() << int(Transparent);
    // The two groups refer to each other, and the block beside them goes with them.
    QTest::newRow("reference cycle") << svg(
            kBlock + QByteArray("<g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use xlink:href=\"#a\"/></g>"))
                                     << int(Transparent);
}

void TestHostRendering::hostileIconNeverBreaksTheHost()
{
    QFETCH(QByteArray, icon);
    QFETCH(int, outcome);
    IconDbContent content = FixtureDb::standard(1, 1);
    // The rest of the standard content stays, so the icon is what differs between rows. The
    // request for ab-12 below must lead to this entry.
    content.icons[1].second = icon;
    QVERIFY(writeDatabase(content));

    const IconHostRun run = runHost(QStringLiteral("light"),
                                    {QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("ab-12")});

    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, qPrintable(run.errorOutput.right(2000)));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput.right(2000)));
    // Nor does it write to the host's log what the host cannot tell from its own messages.
    QCOMPARE(run.strayMessages(), QStringList());
    QCOMPARE(run.answers.size(), 1);
    const QString path = run.answers.first().second;
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("ab-12_64x48.png"));
    const QImage picture(path);
    QCOMPARE(picture.size(), QSize(64, 48));
    const PixelCensus census = PixelCensus::of(picture, qRgb(255, 255, 255));
    if (outcome == Transparent)
        QCOMPARE(census.visible, 0);
    // StyleColour needs this check too, since a picture without visible pixels would have no
    // off-colour ones either.
    if (outcome == Drawn || outcome == StyleColour || outcome == OtherColours)
        QVERIFY(census.visible > 0);
    if (outcome == StyleColour)
        QCOMPARE(census.offColour, 0);
    if (outcome == OtherColours)
        QVERIFY(census.offColour > 0);
}

// No display is needed: the pictures are drawn by the host's process, and QImage reads files
// without a GUI application.
QTEST_GUILESS_MAIN(TestHostRendering)
#include "tst_hostrendering.moc"

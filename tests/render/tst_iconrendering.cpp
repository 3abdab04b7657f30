// SPDX-License-Identifier: MIT
// getIconPngPath on an instance over a fixture database, in a process without a QGuiApplication.
#include "CostlyIcon.h"
#include "EmbeddedPicture.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconPainter.h"
#include "LogCapture.h"
#include "PixelCensus.h"
#include "PngCacheFile.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A loopback address, so a feed request would stay on this machine. openInstance checks that no
// update worker is there to make one.
const char *const kFeed = "http://127.0.0.1:1/SoftwareReleaseS.xml";
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// 64x48 units: a 32x24 block, and an 8x8 square two groups deep that brings its own red fill.
const int kBoxPixels = 32 * 24 + 8 * 8;
// At 64x48 one unit is one pixel and the edges of both shapes fall on pixel borders, so the count
// is exact: 768 + 64 = 832. The red fill is there to be overridden, and the nesting makes the
// recolouring reach into groups.
QByteArray boxIcon()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 48\">"
           "<path d=\"M16 12h32v24H16z\"/>"
           "<g><g><path fill=\"red\" d=\"M2 2h8v8H2z\"/></g></g></svg>";
}

// Covers the whole view box, so at 4:3 a picture of it has width times height opaque pixels. That
// tells it apart from the box icon.
QByteArray fullIcon()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 48\"><path d=\"M0 0h64v48H0z\"/></svg>";
}

// The block of the box icon plus red text, part of it in a nested tspan. If the text were drawn it
// would add visible pixels to the block's 768.
QByteArray textIcon()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 48\">"
           "<path d=\"M16 12h32v24H16z\"/>"
           "<text x=\"0\" y=\"46\" font-size=\"40\" fill=\"red\">Ag<tspan>x</tspan></text></svg>";
}

IconDbContent renderingDb(bool withDefault = true)
{
    // The rest of the standard content is kept; its models and icons are replaced as a whole.
    IconDbContent content = FixtureDb::standard(1, 1);
    content.models = {{QStringLiteral("ab-12"), QStringLiteral("ic_box")},
                      {QStringLiteral("ab-13"), QStringLiteral("IC_NAS_0B_T1")},
                      {QStringLiteral("ab-14"), QStringLiteral("ic_empty")},
                      {QStringLiteral("ab-15"), QStringLiteral("ic_text")}};
    // Leaving out the default affects the model row alone; the icon's image stays in the database.
    if (withDefault)
        content.models.append({QStringLiteral("default"), FixtureNames::defaultIcon()});
    content.icons = {{FixtureNames::defaultIcon(), fullIcon()},
                     {QStringLiteral("IC_NAS_0B_T1"), fullIcon()},
                     {QStringLiteral("ic_box"), boxIcon()},
                     {QStringLiteral("ic_empty"), QByteArray("")},
                     {QStringLiteral("ic_text"), textIcon()}};
    return content;
}

// The rendering database with one more model, ab-20, whose icon is svg.
IconDbContent withIcon(const QByteArray &svg)
{
    // Picked up by tests that bring their own SVG: they ask for ab-20 and need no change to the
    // shared fixture.
    IconDbContent content = renderingDb();
    content.models.append({QStringLiteral("ab-20"), QStringLiteral("ic_extra")});
    content.icons.append({QStringLiteral("ic_extra"), svg});
    return content;
}

// AB-12 at 64 by 48 gives "AB-12_64x48.png". The model keeps the case it was asked in, so AB-12
// and ab-12 have different file names.
QString pictureName(const QString &model, int width, int height)
{
    return QStringLiteral("%1_%2x%3.png").arg(model).arg(width).arg(height);
}

}

class TestIconRendering : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawsRecolouredPicture_data();
    void drawsRecolouredPicture();
    void defaultIconIsOnePicturePerSize();
    void defaultIconIsNeverDrawnUnderTheModelsName();
    void defaultIconNameIsCaseSensitive();
    void emptyIconGivesTransparentPicture_data();
    void emptyIconGivesTransparentPicture();
    void sizesThatCannotBeDrawn_data();
    void sizesThatCannotBeDrawn();
    void largestPictureIsDrawn_data();
    void largestPictureIsDrawn();
    void faultsAfterTheRootElement_data();
    void faultsAfterTheRootElement();
    void costlyIconIsDrawnWithinBudget();
    void drawingStartsNoThreadOfQt_data();
    void drawingStartsNoThreadOfQt();
    void existingFileIsTheAnswer();
    void emptyFileIsDrawnAgain();
    void failedSaveLeavesNoFile();
    void pictureHeldOpenByAReaderStaysAnAnswer();
    void renderPathLogsNothing();
    void textIsLeftOutWithoutGuiApplication();
    void readersNeverSeeAPartialPicture();

private:
    void openInstance(const IconDbContent &content, int style);
    bool render(const QString &model, int width, int height);
    QString cachePath(const QString &name) const { return QDir(m_cacheDir).filePath(name); }

    // Declared before the instance, so that the instance, which has a database open in this
    // folder, is also destroyed first when the object goes away.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_cacheDir;
    std::unique_ptr<TalCServerIconDB> m_instance;
};

void TestIconRendering::init()
{
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_root->isValid());
    QDir root(m_root->path());
    // The app and download folders stay empty, which is what keeps a new instance from finding a
    // database in them.
    QVERIFY(root.mkpath(QStringLiteral("app")) && root.mkpath(QStringLiteral("download"))
            && root.mkpath(QStringLiteral("cache")));
    m_cacheDir = root.filePath(QStringLiteral("cache"));
}

void TestIconRendering::cleanup()
{
    // The instance goes first because it holds the fixture database open, and Windows does not
    // delete an open file.
    m_instance.reset();
    m_root.reset();
}

// With no database in its folders the instance starts no update worker, so rendering runs without
// network work or worker log lines; the fixture is then opened directly.
void TestIconRendering::openInstance(const IconDbContent &content, int style)
{
    QDir root(m_root->path());
    const QString fixture = root.filePath(QStringLiteral("fixture.db"));
    // The fixture lies beside the app and download folders, not in them, so the constructor does
    // not come across it.
    QVERIFY(FixtureDb::write(fixture, content));
    // Ends an earlier instance before the next is constructed; the following reset alone would
    // build the new one while the old one still lives.
    m_instance.reset();
    // The style travels as an int so that a test can pass a number such as 2, for which a fallback
    // is expected.
    m_instance.reset(new TalCServerIconDB(root.filePath(QStringLiteral("app")),
                                          root.filePath(QStringLiteral("download")), static_cast<IconStyle>(style),
                                          QLatin1String(kFeed), 0));
    TalCServerIconDBProbe probe(*m_instance);
    QVERIFY(!probe.worker());
    probe.openDb(fixture);
    QVERIFY(probe.isOpen());
}

// False does not mean that nothing was drawn. For a model without a row the default picture is
// written under its shared name and the result is still false, so tests of that case look at the
// files too.
bool TestIconRendering::render(const QString &model, int width, int height)
{
    return m_instance->getIconPngPath(model, width, height, m_cacheDir, pictureName(model, width, height));
}

void TestIconRendering::drawsRecolouredPicture_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("light") << 1 << kWhite;
    QTest::newRow("dark") << 0 << kBlack;
    // A style the library does not know is drawn like dark, in black.
    QTest::newRow("unknown style") << 2 << kBlack;
}

// Asks for AB-12 although the database row says ab-12, so the lookup must ignore case while the
// file keeps the caller's spelling.
void TestIconRendering::drawsRecolouredPicture()
{
    QFETCH(int, style);
    QFETCH(QRgb, colour);
    openInstance(renderingDb(), style);

    QVERIFY(render(QStringLiteral("AB-12"), 64, 48));

    const QString path = cachePath(pictureName(QStringLiteral("AB-12"), 64, 48));
    QCOMPARE(QImageReader(path).format(), QByteArray("png"));
    const QImage picture(path);
    QCOMPARE(picture.size(), QSize(64, 48));
    QVERIFY(picture.hasAlphaChannel());
    // The 3072 pixels split into 832 opaque and 2240 transparent ones, leaving none half covered.
    // The zero for offColour shows that the red fill is gone.
    const PixelCensus census = PixelCensus::of(picture, colour);
    QCOMPARE(census.opaque, kBoxPixels);
    QCOMPARE(census.transparent, 64 * 48 - kBoxPixels);
    QCOMPARE(census.offColour, 0);
    // This point lies in the small square, which spans 2 to 10 in both directions, so it checks
    // the shape that had its own fill.
    QCOMPARE(picture.pixel(5, 5), qRgba(qRed(colour), qGreen(colour), qBlue(colour), 255));
}

// Unknown models and the default model itself share one file per size, so three requests at two
// sizes leave two files.
void TestIconRendering::defaultIconIsOnePicturePerSize()
{
    openInstance(renderingDb(), 1);
    const QString small = cachePath(FixtureNames::defaultPicture(32, 24));
    const QString large = cachePath(FixtureNames::defaultPicture(64, 48));

    QVERIFY(!render(QStringLiteral("zz-1"), 32, 24));
    QCOMPARE(QImage(small).size(), QSize(32, 24));
    QCOMPARE(PixelCensus::of(QImage(small), kWhite).opaque, 32 * 24);
    // Kept to show that the later request for the same size, made through another model name,
    // leaves the file's content as it was.
    const QByteArray first = TestFiles::readFile(small);

    QVERIFY(!render(QStringLiteral("zz-2"), 64, 48));
    QVERIFY(!render(QStringLiteral("default"), 32, 24));
    QCOMPARE(QImage(large).size(), QSize(64, 48));
    QCOMPARE(TestFiles::readFile(small), first);
    // The exact listing also proves that nothing was written under zz-1, zz-2 or default.
    QCOMPARE(QDir(m_cacheDir).entryList(QDir::Files, QDir::Name),
             (QStringList{QFileInfo(small).fileName(), QFileInfo(large).fileName()}));
}

// Drawn under the model's name, the default icon would stay its answer once a database that knows
// the model is in use.
void TestIconRendering::defaultIconIsNeverDrawnUnderTheModelsName()
{
    openInstance(renderingDb(), 1);
    // The result must be the same with the download flag set: the answer is false and the picture
    // goes under the shared name.
    TalCServerIconDBProbe(*m_instance).setDownloadRequested(true);

    QVERIFY(!render(QStringLiteral("zz-1"), 32, 24));

    QVERIFY(!QFile::exists(cachePath(pictureName(QStringLiteral("zz-1"), 32, 24))));
    QCOMPARE(PixelCensus::of(QImage(cachePath(FixtureNames::defaultPicture(32, 24))), kWhite).opaque, 32 * 24);
}

// ab-13 uses IC_NAS_0B_T1, which must count as an icon of its own: the answer is true, the file
// carries the model's name and no shared default picture appears.
void TestIconRendering::defaultIconNameIsCaseSensitive()
{
    openInstance(renderingDb(), 1);

    QVERIFY(render(QStringLiteral("ab-13"), 32, 24));

    QVERIFY(QFile::exists(cachePath(pictureName(QStringLiteral("ab-13"), 32, 24))));
    QVERIFY(!QFile::exists(cachePath(FixtureNames::defaultPicture(32, 24))));
}

// Two ways to have nothing to draw: an icon row without bytes, and an unknown model in a database
// that has no default model to fall back on.
void TestIconRendering::emptyIconGivesTransparentPicture_data()
{
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<QString>("model");
    QTest::newRow("icon with empty bytes") << true << QStringLiteral("ab-14");
    QTest::newRow("no row and no default row") << false << QStringLiteral("zz-1");
}

void TestIconRendering::emptyIconGivesTransparentPicture()
{
    QFETCH(bool, withDefault);
    QFETCH(QString, model);
    openInstance(renderingDb(withDefault), 1);

    // A blank picture counts as the model's own, so the answer is true. That differs from the
    // unknown model with a default, which gets false.
    QVERIFY(render(model, 40, 30));

    const QImage picture(cachePath(pictureName(model, 40, 30)));
    QCOMPARE(picture.size(), QSize(40, 30));
    QCOMPARE(PixelCensus::of(picture, kWhite).transparent, 40 * 30);
}

void TestIconRendering::sizesThatCannotBeDrawn_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("zero width") << QStringLiteral("ab-12") << 0 << 48;
    QTest::newRow("zero height") << QStringLiteral("ab-12") << 64 << 0;
    QTest::newRow("negative width") << QStringLiteral("ab-12") << -64 << 48;
    // The limit is on the product and not on a side: a strip one pixel high is refused as soon as
    // it is too long.
    QTest::newRow("one pixel over the limit") << QStringLiteral("ab-12") << IconPainter::kMaxPixels + 1 << 1;
    // 16,781,312 pixels, one column more than the 4096x4096 that largestPictureIsDrawn expects to
    // succeed.
    QTest::newRow("4097x4096") << QStringLiteral("ab-12") << 4097 << 4096;
    QTest::newRow("100000x100000") << QStringLiteral("ab-12") << 100000 << 100000;
    // The product is 2 to the power of 32, which leaves 0 in 32 bits, so a limit check done in int
    // could let this size through.
    QTest::newRow("product overflows int") << QStringLiteral("ab-12") << 65536 << 65536;
    QTest::newRow("default icon, zero width") << QStringLiteral("zz-1") << 0 << 48;
}

void TestIconRendering::sizesThatCannotBeDrawn()
{
    QFETCH(QString, model);
    QFETCH(int, width);
    QFETCH(int, height);
    openInstance(renderingDb(), 1);

    QVERIFY(!render(model, width, height));

    // For zz-1 false would also be the answer after a successful draw of the default, so the empty
    // folder is the part that decides that row.
    QVERIFY(QDir(m_cacheDir).entryList(QDir::Files).isEmpty());
}

void TestIconRendering::largestPictureIsDrawn_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x1024") << QSize(1024, 1024);
    QTest::newRow("2048x2048") << QSize(2048, 2048);
    QTest::newRow("4096x4096") << QSize(4096, 4096);
}

void TestIconRendering::largestPictureIsDrawn()
{
    QFETCH(QSize, size);
    openInstance(renderingDb(), 1);

    QVERIFY(render(QStringLiteral("ab-12"), size.width(), size.height()));

    // Reads the size from the PNG header, which avoids decoding 4096x4096 pixels, or 64 MiB at
    // four bytes each.
    QCOMPARE(QImageReader(cachePath(pictureName(QStringLiteral("ab-12"), size.width(), size.height()))).size(), size);
}

// Leftovers after the root element leave the icon as it is; faults before its end still make it blank.
void TestIconRendering::faultsAfterTheRootElement_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<int>("opaque");
    QTest::newRow("NUL padding") << boxIcon() + QByteArray(64, '\0') << kBoxPixels;
    QTest::newRow("text after the end tag") << boxIcon() + "\r\nsaved by the editor\r\n" << kBoxPixels;
    QTest::newRow("a second end tag") << boxIcon() + "</svg>" << kBoxPixels;
    // If the second document were drawn as well, all 3072 pixels would be opaque instead of 832.
    QTest::newRow("a second document") << boxIcon() + fullIcon() << kBoxPixels;
    // The six bytes cut off are the end tag </svg>, so the NUL bytes now fall inside the open root
    // element.
    QTest::newRow("root element never ends") << boxIcon().chopped(6) + QByteArray(8, '\0') << 0;
    // The entity comes after the large block, so a reader that kept what it had parsed before the
    // error would show 768 pixels instead of none.
    QTest::newRow("undeclared entity inside") << boxIcon().replace("<g>", "<g>&x;") + QByteArray(8, '\0') << 0;
}

void TestIconRendering::faultsAfterTheRootElement()
{
    QFETCH(QByteArray, svg);
    QFETCH(int, opaque);
    openInstance(withIcon(svg), 1);

    // True for the faulty icons too: a blank picture is an answer, and the counts below tell the
    // cases apart.
    QVERIFY(render(QStringLiteral("ab-20"), 64, 48));

    const PixelCensus census = PixelCensus::of(QImage(cachePath(pictureName(QStringLiteral("ab-20"), 64, 48))), kWhite);
    QCOMPARE(census.opaque, opaque);
    QCOMPARE(census.transparent, 64 * 48 - opaque);
}

// An icon that passes every input limit but would take seconds to draw (9000 layers that each cover the
// canvas with a translucent gradient: drawn in full, 1024x1024 took 120 times as long as 64x64) is drawn
// smaller and scaled up: a whole picture of the size asked, for about the cost of a small one.
void TestIconRendering::costlyIconIsDrawnWithinBudget()
{
    openInstance(withIcon(CostlyIcon::gradientLayers(9000)), 1);
    QElapsedTimer timer;

    // Both times are measured in the same run and compared with each other, so the speed of the
    // machine matters little. The large picture has 256 times the pixels of the small one and may
    // take less than 8 times as long.
    timer.start();
    QVERIFY(render(QStringLiteral("ab-20"), 64, 64));
    const qint64 small = timer.nsecsElapsed();
    timer.restart();
    // Another size means another file name, so this request cannot be answered by the picture just
    // drawn.
    QVERIFY(render(QStringLiteral("ab-20"), 1024, 1024));
    const qint64 large = timer.nsecsElapsed();

    QVERIFY2(large < 8 * small,
             qPrintable(QStringLiteral("%1 ns for 1024x1024, %2 ns for 64x64").arg(large).arg(small)));
    const QImage picture(cachePath(pictureName(QStringLiteral("ab-20"), 1024, 1024)));
    QCOMPARE(picture.size(), QSize(1024, 1024));
    // The layers cover the canvas, so a transparent pixel would mean that the enlarged picture
    // does not reach its edges.
    QCOMPARE(PixelCensus::of(picture, kWhite).transparent, 0);
}

// Qt hands large image conversions and smooth scaling to its global thread pool and waits for them;
// where no thread can be started (a 32-bit host short of address space) that wait never ends. So no
// drawing may start a thread: the renderer's conversion of embedded pictures with alpha as it loads
// them, and the scaling up of a costly icon drawn smaller.
void TestIconRendering::drawingStartsNoThreadOfQt_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QSize>("size");
    const auto picture = [](int side, QImage::Format pixels) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "viewBox=\"0 0 64 48\">"
                + EmbeddedPicture::element("width=\"64\" height=\"48\"", "image/png",
                                           EmbeddedPicture::bytes("PNG", side, side, pixels))
                + "</svg>";
    };
    QTest::newRow("embedded picture with alpha at its limit") << picture(181, QImage::Format_ARGB32) << QSize(64, 48);
    QTest::newRow("embedded picture with alpha over its limit")
            << picture(1024, QImage::Format_ARGB32) << QSize(64, 48);
    QTest::newRow("opaque embedded picture at the pixel limit")
            << picture(1024, QImage::Format_RGB32) << QSize(1024, 1024);
    // Drawn smaller, yet at 131,072 pixels or more, from which Qt hands smooth scaling to its pool.
    QTest::newRow("costly icon scaled up") << CostlyIcon::gradientLayers(20) << QSize(2048, 2048);
}

void TestIconRendering::drawingStartsNoThreadOfQt()
{
    QFETCH(QByteArray, svg);
    QFETCH(QSize, size);
    const QDir threads(QStringLiteral("/proc/self/task"));
    if (!threads.exists())
        QSKIP("the process's threads are known where /proc lists them");
    // Ends the idle threads of the pool, which the drawing would use without starting one.
    QThreadPool::globalInstance()->waitForDone();
    const QStringList before = threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    const QImage picture = IconPainter::paint(svg, IconStyle::Light, size.width(), size.height());

    QCOMPARE(picture.size(), size);
    QStringList started;
    for (const QString &thread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!before.contains(thread))
            started.append(thread);
    }
    QCOMPARE(started, QStringList());
}

// The content is not even a PNG, and the call must still succeed and leave it alone: a file that
// is not empty is accepted by name without being decoded.
void TestIconRendering::existingFileIsTheAnswer()
{
    openInstance(renderingDb(), 1);
    const QString path = cachePath(pictureName(QStringLiteral("ab-12"), 64, 48));
    QVERIFY(TestFiles::writeFile(path, "left by an earlier render"));

    QVERIFY(render(QStringLiteral("ab-12"), 64, 48));

    QCOMPARE(TestFiles::readFile(path), QByteArray("left by an earlier render"));
}

// A power cut can leave a renamed picture empty; it must not stay the answer for ever.
void TestIconRendering::emptyFileIsDrawnAgain()
{
    openInstance(renderingDb(), 1);
    const QString path = cachePath(pictureName(QStringLiteral("AB-12"), 64, 48));
    const QString shared = cachePath(FixtureNames::defaultPicture(32, 24));
    // Both kinds of file are emptied: the model's own picture and the default picture shared
    // between models.
    QVERIFY(TestFiles::writeFile(path, QByteArray()) && TestFiles::writeFile(shared, QByteArray()));

    QVERIFY(render(QStringLiteral("AB-12"), 64, 48));
    // False is the normal answer for an unknown model; that the shared file was drawn again is
    // shown by its size below.
    QVERIFY(!render(QStringLiteral("zz-1"), 32, 24));

    QCOMPARE(PixelCensus::of(QImage(path), kWhite).opaque, kBoxPixels);
    QCOMPARE(QImage(shared).size(), QSize(32, 24));
}

void TestIconRendering::failedSaveLeavesNoFile()
{
    openInstance(renderingDb(), 1);
    const QString missing = cachePath(QStringLiteral("missing"));

    LogCapture log;
    QVERIFY(!m_instance->getIconPngPath(QStringLiteral("ab-12"), 64, 48, missing, QStringLiteral("ab-12_64x48.png")));
    QVERIFY(!m_instance->getIconPngPath(QStringLiteral("zz-1"), 64, 48, missing, QStringLiteral("zz-1_64x48.png")));
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));

    QVERIFY(!QFile::exists(missing));
    QVERIFY(QDir(m_cacheDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Another writer placed the picture first and a host reads it: Windows refuses to rename over the
// open file, and the picture under the final name is still a complete answer.
void TestIconRendering::pictureHeldOpenByAReaderStaysAnAnswer()
{
    const QString path = cachePath(QStringLiteral("ab-12_8x8.png"));
    QImage first(8, 8, QImage::Format_ARGB32);
    first.fill(Qt::white);
    QVERIFY(PngCacheFile::save(first, path));
    // Stays open across the second save, which is the situation under test.
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));

    QImage second(8, 8, QImage::Format_ARGB32);
    second.fill(Qt::black);
    // The save must report success whether the rename replaced the file or was refused.
    QVERIFY(PngCacheFile::save(second, path));
    reader.close();
    const QImage onDisk(path);
    // Either picture is acceptable, as that depends on the platform. QImage's comparison treats
    // different pixel formats as unequal, and the PNG reader may choose another format than
    // ARGB32, hence the conversions.
    QVERIFY(onDisk == first.convertToFormat(onDisk.format()) || onDisk == second.convertToFormat(onDisk.format()));
    // The file that could not be renamed has to be cleared away as well.
    QCOMPARE(QDir(m_cacheDir).entryList(QDir::Files), QStringList{QStringLiteral("ab-12_8x8.png")});
}

void TestIconRendering::renderPathLogsNothing()
{
    openInstance(renderingDb(), 1);
    // The update worker logs on its own thread; let it finish its feed check first.
    LogCapture log;

    // The three calls take different routes: a picture drawn from an icon, a blank one for an icon
    // without bytes, and a repeat of the first that finds its file.
    QVERIFY(render(QStringLiteral("ab-12"), 64, 48));
    QVERIFY(render(QStringLiteral("ab-14"), 64, 48));
    QVERIFY(render(QStringLiteral("ab-12"), 64, 48));

    QCOMPARE(log.lines(), QStringList());
}

void TestIconRendering::textIsLeftOutWithoutGuiApplication()
{
    openInstance(renderingDb(), 1);

    QVERIFY(render(QStringLiteral("ab-15"), 64, 48));

    const PixelCensus census = PixelCensus::of(QImage(cachePath(pictureName(QStringLiteral("ab-15"), 64, 48))), kWhite);
    // Counts visible pixels and not just opaque ones, so even the faint edge of a letter would
    // raise the number above the block's 768.
    QCOMPARE(census.visible, 32 * 24);
    QCOMPARE(census.offColour, 0);
}

// Cache hits take no lock: a reader may look at a picture while it is being written, and must then
// find either no file or a whole one.
void TestIconRendering::readersNeverSeeAPartialPicture()
{
    openInstance(renderingDb(), 1);
    // The heights run from 1024 down to 1019, so each picture is a new file that has to be drawn
    // while the readers are looking.
    const int pictures = 6;
    std::atomic<bool> done{false};
    std::atomic<int> wholeReads{0};
    std::atomic<int> brokenReads{0};
    // Captures the local variables by reference and reads the cache folder's name through this
    // object. Both must stay in place and unchanged until the threads are joined.
    const auto readAll = [&] {
        while (!done.load()) {
            for (int i = 0; i < pictures; ++i) {
                QFile file(cachePath(pictureName(QStringLiteral("ab-12"), 1024, 1024 - i)));
                // Not there for this reader yet. On Windows (seen under Wine) that includes the moment
                // the picture is renamed into place: the rename holds it open for deletion, and a
                // reader that does not share deletion (QFile does not) gets a sharing violation.
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                // Data that cannot be decoded gives a null image of size 0x0, which counts as
                // broken. The height also confirms that the file holds the picture its name
                // promises.
                const QImage picture = QImage::fromData(file.readAll(), "PNG");
                ++(picture.size() == QSize(1024, 1024 - i) ? wholeReads : brokenReads);
            }
        }
    };
    // The readers start before the first picture is drawn, so they can meet each file at the
    // moment it appears.
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(readAll);
    // Collected instead of checked in the loop: a failing QVERIFY returns at once, and destroying
    // threads that are not joined ends the process. With render() on the left of &&, later
    // pictures are drawn even after a failure.
    bool allDrawn = true;
    for (int i = 0; i < pictures; ++i)
        allDrawn = render(QStringLiteral("ab-12"), 1024, 1024 - i) && allDrawn;
    // Set after the last picture, so the readers keep going through all the writes. Each one
    // finishes its current round before it stops.
    done = true;
    for (std::thread &reader : readers)
        reader.join();

    QVERIFY(allDrawn);
    QCOMPARE(brokenReads.load(), 0);
    // Without this the test would also pass if no reader had managed to open a picture, since then
    // nothing could be broken.
    QVERIFY(wholeReads.load() > 0);
}

// Must stay the variant without a GUI: textIsLeftOutWithoutGuiApplication depends on there being
// only a QCoreApplication.
QTEST_GUILESS_MAIN(TestIconRendering)
#include "tst_iconrendering.moc"

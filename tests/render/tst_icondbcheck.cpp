// SPDX-License-Identifier: MIT
// icondb check run as a program: what it finds in the pictures the library draws, how it reports it
// to people and scripts, and its exit codes.
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the icondb tool as a separate process and checks its text, its exit code and the picture
// sheets it writes. The fixture folder is checked once, in initTestCase, and the parsed rows are
// shared by all data rows of findsWhatThePicturesShow. The other tests write their own databases
// or SVG files into temporary folders and run the tool on those. Sheets are verified by reading
// single pixels at places worked out from the layout, so a change to the layout of a sheet has to
// be followed here.
ToolRun runTool(const QStringList &arguments)
{
    // ICONDB_TOOL must be defined by the build as a string literal, because QStringLiteral takes
    // nothing else.
    return ToolRun::run(QStringLiteral(ICONDB_TOOL), arguments, 60000);
}

// The finding lines of a --format=tsv output, each split into its six fields, after the header.
QVector<QStringList> tsvRows(const QString &output)
{
    // The output ends with a line break, and skipping empty parts keeps that from adding a line
    // without fields.
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVector<QStringList> rows;
    // The emptiness test must come first, since takeFirst needs an element. It also removes the
    // header, so that findings alone remain. Output with another header gives no rows, which the
    // callers notice by the number of rows.
    if (lines.isEmpty() || lines.takeFirst() != QStringLiteral("icon\tmodels\tfinding\tshare\treason\tfix"))
        return rows;
    // Empty fields are kept here, so a finding without a share still has its reason at index 4 and
    // its fix at index 5.
    for (const QString &line : lines)
        rows.append(line.split(QLatin1Char('\t')));
    return rows;
}

QByteArray svg(const QByteArray &body)
{
    // The view box is 16 units square, so in a picture of 64x64 one unit is 4 pixels.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">" + body + "</svg>";
}

}

class TestIcondbCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsWhatThePicturesShow_data();
    void findsWhatThePicturesShow();
    void reportsOneBlockPerIconWithItsModels();
    void sheetShowsOriginalLightAndDark();
    void stretchedAtOtherProportions_data();
    void stretchedAtOtherProportions();
    void contactSheetDrawsTheSizesAsked();

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    // Filled once by initTestCase and just read afterwards.
    QVector<QStringList> m_fixtureRows;
};

// Checks the whole fixture folder in one run instead of starting the tool for each data row. If
// this fails, QtTest runs none of the tests.
void TestIcondbCheck::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const ToolRun run =
            runTool({QStringLiteral("check"), QFINDTESTDATA("check-icons"), QStringLiteral("--format=tsv")});
    // The folder holds blank icons, and the tool ends with 1 even without --strict.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors, QString());
    m_fixtureRows = tsvRows(run.output);
    // Without this check, the rows that expect a clean icon would pass on output that could not be
    // parsed.
    QVERIFY(!m_fixtureRows.isEmpty());
}

void TestIcondbCheck::findsWhatThePicturesShow_data()
{
    QTest::addColumn<QString>("icon");          // a file of the fixture folder, without .svg
    QTest::addColumn<QStringList>("findings");  // its findings, in order; none for a clean icon
    QTest::addColumn<QString>("reason");        // part of the first finding's reason
    QTest::addColumn<QString>("fix");           // part of the first finding's fix
    const QStringList blank = {QStringLiteral("blank")};
    const QStringList colours = {QStringLiteral("keeps colours")};
    const QStringList detail = {QStringLiteral("loses detail")};
    // Reasons and fixes are compared as parts of the tool's text, so this start of the sentence is
    // enough.
    const QString useFill = QStringLiteral("use fill on <path> elements");

    QTest::newRow("clean") << "clean" << QStringList() << QString() << QString();
    QTest::newRow("details as holes") << "holes" << QStringList() << QString() << QString();
    QTest::newRow("currentColor path of a CSS class") << "currentcolor" << QStringList() << QString() << QString();
    QTest::newRow("mask, ignored in every colour") << "mask" << QStringList() << QString() << QString();
    QTest::newRow("filter, ignored in every colour") << "filter" << QStringList() << QString() << QString();
    QTest::newRow("clip-path, ignored in every colour") << "clippath" << QStringList() << QString() << QString();
    // The bracket is left open because just the beginning of the position is compared.
    QTest::newRow("not well-formed") << "broken" << blank << "not well-formed (line 1"
                                     << "make the file well-formed";
    QTest::newRow("declares an entity") << "entities" << blank << "declares entities"
                                        << "write the text and attributes in place";
    QTest::newRow("document type without entities") << "doctype" << QStringList() << QString() << QString();
    QTest::newRow("nested too deep") << "nested" << blank << "nested deeper than 64 elements"
                                     << "nest fewer groups";
    QTest::newRow("over the draw budget") << "budget" << blank << "draws more than the library's budget"
                                          << "fewer elements";
    QTest::newRow("draws nothing") << "nothing" << blank << "no element draws a visible shape"
                                   << "filled <path> elements";
    // Two findings for one icon: the reason and fix given here belong to the first, blank.
    QTest::newRow("only text") << "textonly" << QStringList({"blank", "text"}) << "it draws only <text>"
                               << "convert the text into <path> elements";
    // Shapes other than paths keep their own colour, so the picture is not wholly in the style
    // colour.
    QTest::newRow("other shapes") << "shapes" << colours << "<circle> keeps its own colour (1 element)" << useFill;
    // Translucent black details over a grey <rect> turn into translucent white ones: fainter, still there.
    QTest::newRow("kept shape with details that turn lighter")
            << "translucent" << colours << "<rect> keeps its own colour (1 element)" << useFill;
    QTest::newRow("stroke") << "stroke" << colours << "strokes keep their own colour (1 element)" << useFill;
    QTest::newRow("stroke set by CSS") << "css" << colours << "<style>" << useFill;
    QTest::newRow("gradient stroke") << "gradient" << colours << "gradient or pattern paint" << useFill;
    // Both fills turn into the one style colour, so the edge between them disappears.
    QTest::newRow("details of other colours")
            << "details" << detail << "<path> fills of 2 colours all become the style colour"
            << "draw the details as holes in the path, not as paths of another colour";
    QTest::newRow("outlines") << "outline" << detail << "<path> with fill=\"none\" is filled"
                              << "draw outlines as filled paths";
    QTest::newRow("text") << "text" << QStringList({"text"}) << "<text> (1 element)"
                          << "convert the text into <path> elements";
}

void TestIcondbCheck::findsWhatThePicturesShow()
{
    QFETCH(QString, icon);
    QFETCH(QStringList, findings);
    QFETCH(QString, reason);
    QFETCH(QString, fix);

    // The rows of this icon in the tool's order. A clean icon has no row at all, which leaves the
    // list empty and equal to its empty findings.
    QVector<QStringList> own;
    // qAsConst keeps the loop from detaching, and so copying, the shared vector.
    for (const QStringList &row : qAsConst(m_fixtureRows)) {
        // Checked before any field is read, so that the indexes up to 5 used below exist.
        QCOMPARE(row.size(), 6);
        if (row.at(0) == icon)
            own.append(row);
    }
    QStringList kinds;
    for (const QStringList &row : qAsConst(own))
        kinds << row.at(2);
    // Compares the order as well as the kinds, so a row with two findings must list them as the
    // tool does.
    QCOMPARE(kinds, findings);
    if (findings.isEmpty())
        return;
    QVERIFY2(own.first().at(4).contains(reason), qPrintable(own.first().at(4)));
    QVERIFY2(own.first().at(5).contains(fix), qPrintable(own.first().at(5)));
    // Shares are measured for colours and edges only, as a fraction.
    const bool measured =
            findings.first() == QLatin1String("keeps colours") || findings.first() == QLatin1String("loses detail");
    // A blank or text finding must leave the share empty, and a measured one must fill it.
    QCOMPARE(own.first().at(3).isEmpty(), !measured);
    // A quarter would be 0.25, not 25. Text that is no number converts to 0 and fails the first
    // condition.
    if (measured)
        QVERIFY(own.first().at(3).toDouble() > 0 && own.first().at(3).toDouble() <= 1);
}

void TestIcondbCheck::reportsOneBlockPerIconWithItsModels()
{
    // Three models and three icons are added below. With the five of each in the expected summary,
    // the standard content accounts for two of each.
    IconDbContent content = FixtureDb::standard(2, 5);
    // No icon of this name is added, so the model is reported as one without its icon.
    content.models.append({QStringLiteral("zz-1"), QStringLiteral("ic_missing")});
    content.models.append({QStringLiteral("zz-2"), QStringLiteral("ic_slab")});
    content.models.append({QStringLiteral("zz-3"), QStringLiteral("ic_slab")});
    // Made for two findings: the light bar on the dark square vanishes once both paths take the
    // style colour, and the red rect keeps its own.
    content.icons.append({QStringLiteral("ic_slab"),
                          svg("<path d=\"M2 2h12v12H2z\" fill=\"#333\"/><path d=\"M4 4h8v2H4z\" fill=\"#ccc\"/>"
                              "<rect x=\"4\" y=\"9\" width=\"3\" height=\"3\" fill=\"#c00\"/>")});
    content.icons.append({QStringLiteral("ic_empty"), QByteArray("")});
    content.icons.append({QStringLiteral("ic_unused"), FixtureDb::svgIcon(QStringLiteral("unused"))});
    QVERIFY(FixtureDb::write(path(QStringLiteral("fixture.db")), content));

    const ToolRun run = runTool({QStringLiteral("check"), path(QStringLiteral("fixture.db"))});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors, QString());
    // Matches the output from the first character to the last line break, so an extra line fails
    // too. Percentages and pixel sizes are left open as digits because they depend on the
    // rendering. Icons come first, then the model without its icon, then the totals. An icon no
    // model uses gets its heading even when it has no finding.
    const QRegularExpression expected(QStringLiteral(
            "^ic_empty \\(no model uses it\\)\n"
            "  blank: the light picture has no opaque pixel\n"
            "    why: no image\n"
            "    fix: store the icon's SVG\n"
            "ic_slab \\(models: zz-2, zz-3\\)\n"
            "  keeps colours: \\d+ % of the light picture is not the style colour \\(at \\d+ px\\)\n"
            "    why: <rect> keeps its own colour \\(1 element\\)\n"
            "    fix: use fill on <path> elements[^\n]*\n"
            "  loses detail: \\d+ % of the original's edges are gone in the light picture \\(at \\d+ px\\)\n"
            "    why: <path> fills of 2 colours all become the style colour\n"
            "    fix: draw the details as holes in the path, not as paths of another colour\n"
            "ic_unused \\(no model uses it\\)\n"
            "model zz-1: its icon ic_missing is missing; the model gets the default picture\n"
            "5 icons, 5 models: 2 icons with findings \\(1 blank, 1 keeps colours, 1 loses detail\\); "
            "1 model without its icon; 2 icons no model uses\n$"));
    QVERIFY2(expected.match(run.output).hasMatch(), qPrintable(run.output));

    const ToolRun tsv =
            runTool({QStringLiteral("check"), path(QStringLiteral("fixture.db")), QStringLiteral("--format=tsv")});
    QCOMPARE(tsv.exitCode, 1);
    const QVector<QStringList> rows = tsvRows(tsv.output);
    // One row for ic_empty and two for ic_slab; neither the unused icon nor the model without its
    // icon makes a row.
    QCOMPARE(rows.size(), 3);
    // Here the models are joined by a comma alone, where the report for people puts a space after
    // it.
    QCOMPARE(rows.at(1).mid(0, 3), QStringList({"ic_slab", "zz-2,zz-3", "keeps colours"}));
}

void TestIcondbCheck::sheetShowsOriginalLightAndDark()
{
    // A folder of its own keeps the database and sheets of the other tests out of this check.
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("one")));
    // The upper half is a red rect, which keeps its colour, and the lower half a blue path, which
    // takes the style colour. One icon thus shows both behaviours.
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("one/red.svg")),
                                 svg("<rect x=\"0\" y=\"0\" width=\"16\" height=\"8\" fill=\"#f00\"/>"
                                     "<path d=\"M0 8h16v8H0z\" fill=\"#00f\"/>")));
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("one/clean.svg")), svg("<path d=\"M0 0h16v16H0z\"/>")));
    const QString sheetPath = path(QStringLiteral("findings.png"));

    const ToolRun run =
            runTool({QStringLiteral("check"), path(QStringLiteral("one")), QStringLiteral("--sheet"), sheetPath});

    // The finding that red.svg keeps colours does not change the exit code by itself.
    QCOMPARE(run.exitCode, 0);
    const QImage sheet(sheetPath);
    QVERIFY(!sheet.isNull());
    // One row, for the icon with a finding: a title line, three 72-pixel cells 4 pixels apart under a
    // header line, and the finding's lines under them.
    const int cellTop = 14 + 4 + 14;
    // x and y count from the corner of the 64-pixel picture, which lies 4 pixels inside its cell.
    // Columns are 72 + 4 = 76 pixels apart, so (32, 8) in column 1 is read at x = 112 and y = 44.
    const auto pixelAt = [&](int column, int x, int y) { return sheet.pixel(column * 76 + 4 + x, cellTop + 4 + y); };
    // Column 0 is the original, 1 the light picture and 2 the dark one. The halves meet at y = 32,
    // so 8 and 56 are well inside them.
    QCOMPARE(pixelAt(0, 32, 8), qRgb(0xff, 0, 0));
    QCOMPARE(pixelAt(0, 32, 56), qRgb(0, 0, 0xff));
    QCOMPARE(pixelAt(1, 32, 8), qRgb(0xff, 0, 0));
    QCOMPARE(pixelAt(1, 32, 56), qRgb(0xff, 0xff, 0xff));
    QCOMPARE(pixelAt(2, 32, 56), qRgb(0, 0, 0));
    // Between 146 and 188 pixels there is room for one row with its text lines. A second row, for
    // clean.svg, would add another cell of 72 pixels and exceed the upper bound.
    QVERIFY(sheet.height() > cellTop + 72 + 3 * 14);
    QVERIFY(sheet.height() < cellTop + 72 + 5 * 14 + 14);

    // At a size asked of other proportions the row shows the pictures as the host gets them:
    // the square icon stretched to 64x48 in the middle of its cell.
    QVERIFY(QFile::remove(path(QStringLiteral("one/clean.svg"))));
    // Writes over the first sheet's file, so the result has to be loaded into an image of its own.
    const ToolRun asked = runTool({QStringLiteral("check"), path(QStringLiteral("one")), QStringLiteral("--size"),
                                   QStringLiteral("64x48"), QStringLiteral("--sheet"), sheetPath});
    QCOMPARE(asked.exitCode, 0);
    const QImage stretched(sheetPath);
    // The same positions as pixelAt, but read from the second sheet.
    const auto stretchedAt = [&](int column, int x, int y) {
        return stretched.pixel(column * 76 + 4 + x, cellTop + 4 + y);
    };
    // 48 rows centred in 64 leave (64 - 48) / 2 = 8 free above and below, so the picture spans
    // rows 8 to 55. Rows 12 and 52 lie inside it, while 6 and 58 must show the grey of the sheet.
    QCOMPARE(stretchedAt(0, 32, 8 + 4), qRgb(0xff, 0, 0));
    QCOMPARE(stretchedAt(0, 32, 56 - 4), qRgb(0, 0, 0xff));
    QCOMPARE(stretchedAt(0, 32, 6), qRgb(0x80, 0x80, 0x80));
    QCOMPARE(stretchedAt(0, 32, 58), qRgb(0x80, 0x80, 0x80));
}

// The stretch compares the proportions of the size asked with those of the icon: a square at 64x48
// gives 64 / 48 = 1.33, so 33 % wider, and at 48x64 the same the other way, so taller.
void TestIcondbCheck::stretchedAtOtherProportions_data()
{
    QTest::addColumn<QByteArray>("root");    // the <svg> start tag
    QTest::addColumn<QStringList>("sizes");  // the --size values; none: the default squares
    QTest::addColumn<QString>("finding");    // the stretched finding's measurement; empty: none
    const QByteArray square = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">";
    const QByteArray fourByThree = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 24\">";
    // Without a viewBox the proportions are width and height.
    const QByteArray twoByOne = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">";

    QTest::newRow("square at 64x48") << square << QStringList{"64x48"}
                                     << "drawn over the whole 64x48, it comes out 33 % wider";
    QTest::newRow("square at 64x64") << square << QStringList{"64x64"} << QString();
    QTest::newRow("square at 64") << square << QStringList{"64"} << QString();
    // 64 / 60 is 1.07, a stretch of 7 %, which is not reported.
    QTest::newRow("square at 64x60, within 10 %") << square << QStringList{"64x60"} << QString();
    QTest::newRow("square at 48x64") << square << QStringList{"48x64"}
                                     << "drawn over the whole 48x64, it comes out 33 % taller";
    // 72x64 stretches by 12.5 % and 128x96 by 33 %; the larger one is reported.
    QTest::newRow("square, the worst of several sizes") << square << QStringList{"64x64", "72x64", "128x96"}
                                                        << "drawn over the whole 128x96, it comes out 33 % wider";
    QTest::newRow("4:3 at 128x96") << fourByThree << QStringList{"128x96"} << QString();
    QTest::newRow("4:3 at 64x64") << fourByThree << QStringList{"64x64"}
                                  << "drawn over the whole 64x64, it comes out 33 % taller";
    // An icon twice as wide as high must double its height to fill a square, hence 100 %.
    QTest::newRow("2:1 without a viewBox at 64x64")
            << twoByOne << QStringList{"64x64"} << "drawn over the whole 64x64, it comes out 100 % taller";
    QTest::newRow("2:1 without a viewBox at 64x32") << twoByOne << QStringList{"64x32"} << QString();
    // The default squares are fitted to the icon's proportions: nothing is stretched.
    QTest::newRow("2:1 at the default sizes") << twoByOne << QStringList() << QString();
}

void TestIcondbCheck::stretchedAtOtherProportions()
{
    QFETCH(QByteArray, root);
    QFETCH(QStringList, sizes);
    QFETCH(QString, finding);
    // A new folder for each row, so that the tool sees this one icon and its totals stay
    // predictable.
    QTemporaryDir folder;
    // A single path without colours gives no finding of another kind, so the exit code and the
    // totals depend on the stretch alone.
    QVERIFY(TestFiles::writeFile(folder.filePath(QStringLiteral("icon.svg")),
                                 root + "<path d=\"M0 0h16v16H0z\"/></svg>"));
    QStringList arguments{QStringLiteral("check"), folder.path()};
    for (const QString &size : sizes)
        arguments << QStringLiteral("--size") << size;

    const ToolRun run = runTool(arguments);
    // The operator appends to arguments itself, so the run without --strict has to come first.
    const ToolRun strict = runTool(arguments << QStringLiteral("--strict"));

    QCOMPARE(run.exitCode, 0);
    // A stretched icon is reported in both runs, but it is --strict that turns the finding into
    // exit code 1.
    QCOMPARE(strict.exitCode, finding.isEmpty() ? 0 : 1);
    if (finding.isEmpty()) {
        QVERIFY2(run.output.endsWith(QStringLiteral("1 icons: no findings\n")), qPrintable(run.output));
        return;
    }
    // The line break at the end makes sure that nothing follows the measurement on its line.
    QVERIFY2(run.output.contains(QStringLiteral("  stretched: ") + finding + QLatin1Char('\n')),
             qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("fix: draw the icon at the host's proportions")),
             qPrintable(run.output));
}

// With --size the sheet shows each model at every size asked, side by side, drawn over the whole size.
void TestIcondbCheck::contactSheetDrawsTheSizesAsked()
{
    const QString db = path(QStringLiteral("square.db"));
    IconDbContent content = FixtureDb::standard(1, 1);
    // Replaces the standard models and icons, so the sheet has one model to draw and its size can
    // be worked out exactly.
    content.models = {{QStringLiteral("default"), FixtureNames::defaultIcon()}};
    content.icons = {{FixtureNames::defaultIcon(), svg("<path d=\"M0 0h16v16H0z\"/>")}};
    QVERIFY(FixtureDb::write(db, content));
    const QString sheetPath = path(QStringLiteral("sizes.png"));

    const ToolRun run =
            runTool({QStringLiteral("sheet"), db, sheetPath, QStringLiteral("--size"), QStringLiteral("64x48"),
                     QStringLiteral("--size"), QStringLiteral("32"), QStringLiteral("--columns"), QStringLiteral("1")});

    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const QImage sheet(sheetPath);
    // A cell: 4 + 64 + 4 + 32 + 4 wide; the tallest picture, 4 above and below, and a 16-pixel label.
    QCOMPARE(sheet.size(), QSize(108, 2 * (20 + 48 + 8 + 16)));
    // QRect::bottom and right name the last row and column inside the area, so the loops include
    // them.
    const auto whiteIn = [&](const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                count += sheet.pixel(x, y) == qRgb(0xff, 0xff, 0xff) ? 1 : 0;
        }
        return count;
    };
    // The square icon covers all of 64x48, as a host asking that size gets it, and all of 32x32.
    QCOMPARE(whiteIn(QRect(4, 24, 64, 48)), 64 * 48);
    // The second picture starts at 4 + 64 + 4 = 72. It is 32 high in a row of 48, so it is centred
    // with (48 - 32) / 2 = 8 rows free above it.
    QCOMPARE(whiteIn(QRect(72, 24 + 8, 32, 32)), 32 * 32);
    // Those free rows must hold no white, which shows that the picture was not stretched to the
    // height of its neighbour.
    QCOMPARE(whiteIn(QRect(72, 24, 32, 8)), 0);
}

// The tool does the drawing in its own process; reading its PNG files needs no GUI application.
QTEST_GUILESS_MAIN(TestIcondbCheck)
#include "tst_icondbcheck.moc"

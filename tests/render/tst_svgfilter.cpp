// SPDX-License-Identifier: MIT
// The checks between an icon's bytes and the renderer: input limits, the drawing budget, and the
// filtered copy the renderer gets.
#include "CostlyIcon.h"
#include "EmbeddedPicture.h"
#include "IconPainter.h"
#include "IconStyle.h"
#include "LogCapture.h"
#include "SvgDrawBudget.h"
#include "SvgDrawCost.h"
#include "SvgEmbeddedImage.h"
#include "SvgInputLimits.h"
#include "SvgRenderFilter.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The tag is left open so that rows can also use it alone as a document whose root never ends. It
// declares the xlink prefix for rows that write xlink:href, and its 16x16 view box is the canvas
// that the coordinates in the rows refer to.
const char *const kSvgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 16 16\">";

// The content is inserted without escaping or checking, so a row can put malformed markup,
// undeclared entities or comments inside an otherwise well-formed root.
QByteArray svg(const QByteArray &content)
{
    return kSvgOpen + content + "</svg>";
}

// A count of zero or less gives an empty array, because the loop never runs.
QByteArray repeated(const QByteArray &text, int count)
{
    QByteArray result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// Elements nested depth levels deep in all, the root included.
QByteArray nested(int depth)
{
    // The root and the innermost path take one level each, which leaves depth - 2 for the groups:
    // nested(64) is 1 + 62 + 1 levels. The depth must be at least 2.
    return svg(repeated("<g>", depth - 2) + "<path/>" + repeated("</g>", depth - 2));
}

QByteArray paddedTo(int size)
{
    // The frame is the same document with an empty comment, so its size is exactly what the markup
    // costs and the filler makes up the rest. The requested size must not be smaller than the
    // frame.
    const QByteArray frame = svg("<!---->");
    return svg("<!--" + QByteArray(size - frame.size(), 'x') + "-->");
}

QByteArray embedded(const QByteArray &mimeType, const QByteArray &bytes)
{
    // Each picture gets the id "picture", which the rows use both as the target of their
    // references and as a marker to look for in the filtered copy.
    return EmbeddedPicture::element("id=\"picture\" width=\"16\" height=\"16\"", mimeType, bytes);
}

// Encodes a real picture in the given format. The default pixel format has no alpha channel, so
// rows about the tighter limit for pictures with alpha must ask for ARGB32 themselves.
QByteArray embedded(const char *format, const QByteArray &mimeType, int width, int height,
                    QImage::Format pixels = QImage::Format_RGB32)
{
    return embedded(mimeType, EmbeddedPicture::bytes(format, width, height, pixels));
}

// The header of a GIF picture of one frame, without its pixels: enough to be measured, and the reader
// tells whether it has alpha only by decoding it.
QByteArray gifHeader(int width, int height)
{
    // The low byte comes first, so 182 becomes B6 00. Two bytes hold sizes up to 65535.
    const auto littleEndian = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8); };
    const QByteArray size = littleEndian(width) + littleEndian(height);
    // The size is written twice, once for the whole picture and once for its single frame. The
    // last literal needs its explicit length of 7 because it starts with a NUL: taken as a C
    // string, it would be empty.
    return "GIF89a" + size + QByteArray(3, '\0') + ',' + QByteArray(4, '\0') + size
            + QByteArray("\0\x02\x02\x44\x01\0;", 7);
}

// count paths of 200 edges, each from the top of the 16x16 canvas to its bottom and back.
QByteArray zigzags(int count, const QByteArray &transform = QByteArray())
{
    // With 200 steps of 0.08 the path ends at x = 16, the right edge. Odd points lie at the bottom
    // and even ones at the top, so every edge spans the full height. The transform is applied to
    // each path, which lets a row stretch the same edges out of the canvas.
    QByteArray path = "<path transform=\"" + transform + "\" d=\"M0 0";
    for (int i = 1; i <= 200; ++i)
        path += " L" + QByteArray::number(i * 0.08) + (i % 2 ? " 16" : " 0");
    return svg(repeated(path + "\"/>", count));
}

// A path and count references, each to the one before.
QByteArray referenceChain(int count)
{
    // Element r0 is the path and each r(i) refers to r(i-1), so drawing r(i) passes through every
    // earlier link down to the path. Each further reference therefore adds one level of depth.
    QByteArray chain = "<path id=\"r0\"/>";
    for (int i = 1; i <= count; ++i)
        chain += "<use id=\"r" + QByteArray::number(i) + "\" xlink:href=\"#r" + QByteArray::number(i - 1) + "\"/>";
    return svg(chain);
}

// The budget of a document, handed every token as the render filter hands it what it keeps.
bool budgetAllows(const QByteArray &bytes)
{
    // The verdict is asked for only after the last token, since a reference may point to an
    // element that comes later in the document.
    SvgDrawBudget budget;
    QXmlStreamReader reader(bytes);
    // Without namespace processing, names such as xlink:href reach the budget as they are written,
    // and a prefix that is not declared is no error.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        // The token is read inside the condition, so this line also advances the loop. Everything
        // is handed on except text that is only white space.
        if (reader.readNext() != QXmlStreamReader::Characters || !reader.isWhitespace())
            budget.add(reader);
    }
    return budget.allows();
}

}

// Each test function runs once for every row that its _data partner adds. The tests follow an
// icon's way to the picture: SvgInputLimits decides on the raw bytes and trims what follows the
// root, SvgDrawBudget and SvgDrawCost bound the work of drawing, SvgRenderFilter writes the copy
// for the renderer, and IconPainter draws the result. Most rows come in pairs, one exactly at a
// limit and one just beyond it, so a change to a limit has to move both.
class TestSvgFilter : public QObject
{
    Q_OBJECT

private slots:
    void inputLimits_data();
    void inputLimits();
    void declarationsNeverGrowTheInput_data();
    void declarationsNeverGrowTheInput();
    void parseableBytes_data();
    void parseableBytes();
    void drawBudget_data();
    void drawBudget();
    void drawCost_data();
    void drawCost();
    void renderable_data();
    void renderable();
    void refusedStrokeWidths_data();
    void refusedStrokeWidths();
};

// Rows of bytes and whether the input limits accept them. Acceptance says only that the bytes can
// be read within the limits, which is why an empty input counts as accepted.
void TestSvgFilter::inputLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("plain icon") << svg("<path d=\"M0 0h4v4z\"/>") << true;
    // The x prefix is bound nowhere in the document, and the limits still accept it.
    QTest::newRow("undeclared prefix") << svg("<x:path/>") << true;
    // The documented limits: 64 levels, 1 MiB.
    QTest::newRow("nested to the limit") << nested(64) << true;
    QTest::newRow("one level deeper") << nested(65) << false;
    QTest::newRow("at the size limit") << paddedTo(1024 * 1024) << true;
    QTest::newRow("one byte more") << paddedTo(1024 * 1024 + 1) << false;
    // The root element is never closed, so reading ends in an error although each tag so far is
    // correct.
    QTest::newRow("truncated") << QByteArray(kSvgOpen) + "<path/>" << false;
    QTest::newRow("two roots") << svg("") + svg("") << false;
    QTest::newRow("undeclared entity") << svg("<desc>&e;</desc>") << false;
    // The document type only names an external DTD and declares nothing itself.
    QTest::newRow("external DTD, as editors write it") << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                                          "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"
                    + svg("<path/>") << true;
    QTest::newRow("internal subset that adds nothing")
            << "<!DOCTYPE svg [<!ELEMENT svg ANY><!ATTLIST svg version CDATA #IMPLIED>]>" + svg("<path/>") << true;
    // The path has its own class, so the declared default is not used and nothing is added to the
    // document. The next row leaves the attribute out, takes the default and is refused.
    QTest::newRow("attribute default that no element takes")
            << "<!DOCTYPE svg [<!ATTLIST path class CDATA \"x\">]>" + svg("<path class=\"y\"/>") << true;
    QTest::newRow("attribute default taken")
            << "<!DOCTYPE svg [<!ATTLIST path class CDATA \"x\">]>" + svg("<path/>") << false;
    // Icons need no entities: every declaration of one is refused, used or not, however small.
    QTest::newRow("internal entity in text") << "<!DOCTYPE svg [<!ENTITY e \"x\">]>" + svg("<desc>&e;</desc>") << false;
    QTest::newRow("internal entity in an attribute")
            << QByteArray("<!DOCTYPE svg [<!ENTITY ns \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns;\"/>") << false;
    QTest::newRow("unused internal entity") << "<!DOCTYPE svg [<!ENTITY e \"\">]>" + svg("<path/>") << false;
    QTest::newRow("parameter entity") << "<!DOCTYPE svg [<!ENTITY % p \"\">%p;]>" + svg("<path/>") << false;
    QTest::newRow("external entity") << "<!DOCTYPE svg [<!ENTITY x SYSTEM \"x.txt\">]>" + svg("<path/>") << false;
}

// What the reader makes of the bytes for the limits never outgrows them: 1000 references to an entity of
// 4000 characters would make four million (the reader bounds each reference, not their sum), and so
// would 1000 elements that each take a default value of 4000 characters. Refused before the first
// reference is expanded, wherever the references are, and at the first element that takes a default.
void TestSvgFilter::declarationsNeverGrowTheInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray entity = "<!ENTITY e \"" + QByteArray(4000, 'x') + "\">";
    // The references take 3 bytes each, 3000 in all. With the entity's 4000 characters the
    // document is about 7 KB, far below the 1 MiB limit, so its size cannot be the reason it is
    // refused.
    const QByteArray references = repeated("&e;", 1000);
    QTest::newRow("in an attribute") << "<!DOCTYPE svg [" + entity + "]>" + svg("<path class=\"" + references + "\"/>");
    QTest::newRow("in text") << "<!DOCTYPE svg [" + entity + "]>" + svg("<desc>" + references + "</desc>");
    // Both are expanded inside the declaration, before the reader reports it.
    QTest::newRow("in a default attribute value")
            << "<!DOCTYPE svg [" + entity + "<!ATTLIST svg class CDATA \"" + references + "\">]>" + svg("<path/>");
    // Each path is 7 bytes long, so the document stays at about 11 KB while the defaults would add
    // four million characters.
    QTest::newRow("attribute default") << "<!DOCTYPE svg [<!ATTLIST path class CDATA \"" + QByteArray(4000, 'x')
                    + "\">]>" + svg(repeated("<path/>", 1000));
    QTest::newRow("parameter entity declaring another") << "<!DOCTYPE svg [<!ENTITY % p \"<!ENTITY e '"
                    + QByteArray(4000, 'x') + "'>\">" + repeated("%p;", 1000) + "]>" + svg("<path/>");
}

void TestSvgFilter::declarationsNeverGrowTheInput()
{
    QFETCH(QByteArray, bytes);
    qint64 characters = 0;
    // The callback adds up the text and the attribute values of each token it is handed, which
    // includes any default values the reader has filled in. The sum therefore measures what the
    // reader produced, not what the document contains.
    const bool read = SvgInputLimits::read(bytes, [&](const QXmlStreamReader &reader) {
        characters += reader.text().size();
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            characters += attribute.value().size();
    });

    QVERIFY(!read);
    QVERIFY(!SvgInputLimits::accepts(bytes));
    // Refusing the document is not enough: the refusal must come before the text has grown. In
    // UTF-8 a character never takes fewer bytes than UTF-16 units, so plain reading cannot exceed
    // the size of the input.
    QVERIFY2(characters <= bytes.size(), qPrintable(QString::number(characters)));
}

void TestSvgFilter::inputLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QCOMPARE(SvgInputLimits::accepts(bytes), accepted);
}

// The second column is the exact run of bytes that must remain. An empty one means that nothing
// usable is left, which an empty input gives as well.
void TestSvgFilter::parseableBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("parseable");
    const QByteArray icon = svg("<path d=\"M0 0h4v4z\"/>");
    // The description takes 10 bytes but only 7 UTF-16 units: the accented letter is 2 bytes for
    // one unit, the emoji 4 bytes for two. A cut at the reader's character offset instead of the
    // byte offset would lose the last 3 bytes of the end tag.
    const QByteArray wide = svg("<desc>caf\xC3\xA9 \xF0\x9F\x98\x80</desc><path/>");
    QTest::newRow("well-formed") << icon << icon;
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("NUL padding") << icon + QByteArray(100, '\0') << icon;
    QTest::newRow("text after the root") << icon + "\nsaved 2021-03-04" << icon;
    QTest::newRow("second end tag") << icon + "</svg>" << icon;
    QTest::newRow("second document") << icon + svg("<circle r=\"4\"/>") << icon;
    // The byte order mark and the declaration come before the root and must be kept. Only what
    // follows the root is cut off.
    QTest::newRow("declaration, byte order mark")
            << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + icon + "junk"
            << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + icon;
    QTest::newRow("characters of several bytes") << wide + QByteArray(3, '\0') << wide;
    QTest::newRow("root never ends") << QByteArray(kSvgOpen) + "<path/>" << QByteArray();
    // Cutting the padding does not help here, because the undeclared entity lies inside the root.
    QTest::newRow("fault inside the root") << svg("<desc>&e;</desc>") + QByteArray(4, '\0') << QByteArray();
    QTest::newRow("too deep, then padding") << nested(65) + '\0' << QByteArray();
    // The icon alone is small, but with its padding the input is 1 MiB and one byte. The size
    // limit applies to the input as it arrives, before anything is cut.
    QTest::newRow("too large with its padding")
            << icon + QByteArray(1024 * 1024 - icon.size() + 1, '\0') << QByteArray();
    // The bytes are plain ASCII, so the declared encoding alone makes the difference: the same
    // icon and trailing text under a UTF-8 declaration are trimmed in the row further up.
    QTest::newRow("other declared encoding")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + icon + "junk" << QByteArray();
}

void TestSvgFilter::parseableBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, parseable);
    QCOMPARE(SvgInputLimits::parseable(bytes), parseable);
}

void TestSvgFilter::drawBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("allowed");
    // With 99 paths the limit is met exactly: fixed is 102, each reference costs 101 (itself, the
    // group and its paths), and 98 references make 102 + 9898 = 10,000. One more gives 10,101.
    const int perGroup = 99;
    const QByteArray group = "<defs><g id=\"a\">" + repeated("<path/>", perGroup) + "</g></defs>";
    // Root, defs, group and its paths once, then the group and its paths again at each reference.
    const int fixed = 3 + perGroup;
    // Of the documented 10,000 elements.
    const int fitting = (10000 - fixed) / (perGroup + 2);
    QTest::newRow("references within the budget") << svg(group + repeated("<use xlink:href=\"#a\"/>", fitting)) << true;
    QTest::newRow("references over the budget")
            << svg(group + repeated("<use xlink:href=\"#a\"/>", fitting + 1)) << false;
    // A reference without a target draws nothing further, so it counts only as an element itself.
    QTest::newRow("reference to a missing id") << svg("<use xlink:href=\"#missing\"/>") << true;
    QTest::newRow("reference to itself") << svg("<use id=\"a\" xlink:href=\"#a\"/>") << false;
    // The first group refers to one that is declared after it, and the two references use
    // different spellings, xlink:href and href. The cycle is found only if both are followed.
    QTest::newRow("cycle of two groups") << svg(
            "<g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/></g>")
                                         << false;
    // The last reference of a chain of n is drawn at depth 2 and reaches the path at depth n + 2.
    QTest::newRow("chain of references to the depth limit") << referenceChain(64 - 2) << true;
    // Depth decides here, not the number of elements: drawing r(i) costs i + 1 elements, so 63
    // references add up to 2079, and the path and the root make 2081 of the 10,000 allowed.
    QTest::newRow("chain one reference longer") << referenceChain(64 - 1) << false;
    // A quarter of the budget, less room for the root's attributes and the references.
    const QByteArray longPath =
            "<path id=\"p\" d=\"" + QByteArray(SvgDrawBudget::kMaxCharacters / 4 - 64, '0') + "\"/>";
    // The path is drawn once where it stands and once for each reference, so three references make
    // four drawings.
    QTest::newRow("long path drawn four times") << svg(longPath + repeated("<use xlink:href=\"#p\"/>", 3)) << true;
    QTest::newRow("long path drawn five times") << svg(longPath + repeated("<use xlink:href=\"#p\"/>", 4)) << false;
}

void TestSvgFilter::drawBudget()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, allowed);
    QCOMPARE(budgetAllows(bytes), allowed);
}

// The side is that of the square picture asked for, in pixels. The last column tells whether the
// document may be drawn at that full size.
void TestSvgFilter::drawCost_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("withinBudget");
    QTest::newRow("solid colour, largest picture") << svg("<path d=\"M0 0h16v16H0z\"/>") << 4096 << true;
    QTest::newRow("one gradient layer at 2048") << CostlyIcon::gradientLayers(1) << 2048 << true;
    QTest::newRow("ten gradient layers at 1024") << CostlyIcon::gradientLayers(10) << 1024 << true;
    QTest::newRow("ten thousand small shapes")
            << svg(repeated("<path fill=\"red\" opacity=\"0.5\" d=\"M0 0h1v1H0z\"/>", 9990)) << 256 << true;
    // The stretch makes each edge 8 units wide, so only the first 2 of a path's 200 edges cross
    // the 16 unit canvas, 100 edges for all the paths. The next row has the same 50 paths
    // unstretched, with all 10,000 edges on the canvas, and is over the budget even at a quarter
    // of the side.
    QTest::newRow("long edges mostly outside the canvas") << zigzags(50, "scale(100 1)") << 1024 << true;
    QTest::newRow("many edges across the canvas") << zigzags(50) << 256 << false;
    QTest::newRow("9000 gradient layers at 64") << CostlyIcon::gradientLayers(9000) << 64 << false;
    QTest::newRow("9000 gradient layers at 256") << CostlyIcon::gradientLayers(9000) << 256 << false;
    QTest::newRow("9000 gradient layers, largest picture") << CostlyIcon::gradientLayers(9000) << 4096 << false;
}

// A document over the budget is drawn at a reduced size that is itself within it.
void TestSvgFilter::drawCost()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, side);
    QFETCH(bool, withinBudget);
    QSvgRenderer renderer(bytes);
    QVERIFY(renderer.isValid());

    const QSize size(side, side);
    // The estimate is made for the full size, and the scale is the factor for the side that brings
    // the drawing within the budget. A scale of 1 means that the picture is drawn as asked.
    const double scale = SvgDrawCost::fittingScale(SvgDrawCost::of(renderer, size), size);

    // The comparison is exact, so fittingScale must return precisely 1 for a document within the
    // budget, not a value close to it.
    QCOMPARE(scale == 1, withinBudget);
    QVERIFY(scale > 0 && scale <= 1);
    // Truncation rounds the side down, so the reduced picture is never larger than the scale
    // allows.
    const int reduced = int(side * scale);
    const SvgDrawCost::Estimate atReduced = SvgDrawCost::of(renderer, QSize(reduced, reduced));
    // The cost is estimated anew at the reduced size, since not every part of it need shrink with
    // the area. It is held against the budget of the size asked for, not that of the reduced size.
    QVERIFY(atReduced.total() <= SvgDrawCost::budget(size));
}

// The kept and removed columns hold markers, mostly element ids, that are searched for as plain
// text in the filtered copy. A marker must therefore not occur in a part of the document that has
// the opposite outcome.
void TestSvgFilter::renderable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("drawText");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("removed");
    const QStringList none;
    const QStringList block = {QStringLiteral("block")};
    const QByteArray blockPath = "<path id=\"block\" d=\"M0 0h8v8z\"/>";
    // The ids cover the different ways text can appear: a nested tspan, an element with a prefix,
    // a tspan outside any text element, and a flowRoot with a child. Elements that contain others
    // must go together with their content.
    const QByteArray text = "<text id=\"t1\">A<tspan id=\"t2\">b</tspan></text><svg:textArea id=\"t3\">c</svg:textArea>"
                            "<g><tspan id=\"t4\"/><flowRoot id=\"t5\"><flowPara>d</flowPara></flowRoot></g>";
    const QStringList textIds = {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4"),
                                 QStringLiteral("t5")};

    QTest::newRow("text without fonts") << svg(blockPath + text) << false << block << textIds;
    QTest::newRow("text with fonts") << svg(blockPath + text) << true << (block + textIds) << none;
    QTest::newRow("processing instructions")
            << "<?xml-stylesheet href=\"a.css\"?>" + svg(blockPath + "<?xml-stylesheet href=\"b.css\"?>") << true
            << block << QStringList{QStringLiteral("xml-stylesheet")};
    QTest::newRow("document type") << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\">" + svg(blockPath)
                                   << true << block << QStringList{QStringLiteral("DOCTYPE"), QStringLiteral("svg11")};
    // A declared entity costs the whole document, so the harmless path is expected to be gone too.
    QTest::newRow("document type declaring an entity")
            << "<!DOCTYPE svg [<!ENTITY e \"entity-text\">]>" + svg(blockPath + "<desc>&e;</desc>") << true << none
            << (block + QStringList{QStringLiteral("entity-text")});
    QTest::newRow("image from a file") << svg(blockPath + "<image id=\"picture\" xlink:href=\"/tmp/a.png\"/>") << true
                                       << block << QStringList{QStringLiteral("picture")};
    // The renderer draws the file of one reference whatever the other holds.
    const QByteArray picture = EmbeddedPicture::bytes("PNG", 16, 16).toBase64();
    QTest::newRow("image from a file and an embedded picture")
            << svg(blockPath + "<image id=\"picture\" href=\"data:image/png;base64," + picture
                   + "\" xlink:href=\"/tmp/a.png\"/>")
            << true << block << QStringList{QStringLiteral("picture")};
    QTest::newRow("embedded picture and an image from a file")
            << svg(blockPath + "<image id=\"picture\" xlink:href=\"data:image/png;base64," + picture
                   + "\" href=\"/tmp/a.png\"/>")
            << true << block << QStringList{QStringLiteral("picture")};
    QTest::newRow("image without a reference")
            << svg(blockPath + "<image id=\"picture\"/>") << true << block << QStringList{QStringLiteral("picture")};
    QTest::newRow("embedded PNG") << svg(embedded("PNG", "image/png", 32, 32)) << true
                                  << QStringList{QStringLiteral("picture")} << none;
    QTest::newRow("embedded JPEG at the pixel limit") << svg(embedded("JPEG", "image/jpeg", 1024, 1024)) << true
                                                      << QStringList{QStringLiteral("picture")} << none;
    // One more column makes 1025 x 1024 = 1,049,600 pixels, 1024 over the limit of 1,048,576.
    QTest::newRow("embedded PNG over the pixel limit")
            << svg(embedded("PNG", "image/png", 1025, 1024)) << true << none << QStringList{QStringLiteral("picture")};
    QTest::newRow("embedded SVG") << svg(embedded("image/svg+xml", svg("<path d=\"M0 0h16v16H0z\"/>"))) << true << none
                                  << QStringList{QStringLiteral("picture")};
    // Less than 128 KiB once decoded: 181x181 is the largest square.
    QTest::newRow("embedded PNG with alpha at its pixel limit")
            << svg(embedded("PNG", "image/png", 181, 181, QImage::Format_ARGB32)) << true
            << QStringList{QStringLiteral("picture")} << none;
    // At four bytes a pixel, 181 x 181 takes 131,044 bytes and 182 x 182 takes 132,496. The bound
    // of 128 KiB, 131,072 bytes, lies between them.
    QTest::newRow("embedded PNG with alpha over its pixel limit")
            << svg(embedded("PNG", "image/png", 182, 182, QImage::Format_ARGB32)) << true << none
            << QStringList{QStringLiteral("picture")};
    QTest::newRow("opaque embedded PNG of the same size")
            << svg(embedded("PNG", "image/png", 182, 182)) << true << QStringList{QStringLiteral("picture")} << none;
    // The GIF is held to the limit for pictures with alpha, because its header alone does not
    // settle whether it has any.
    QTest::newRow("embedded GIF at the limit of pictures with alpha")
            << svg(embedded("image/gif", gifHeader(181, 181))) << true << QStringList{QStringLiteral("picture")}
            << none;
    QTest::newRow("embedded GIF over the limit of pictures with alpha")
            << svg(embedded("image/gif", gifHeader(182, 182))) << true << none
            << QStringList{QStringLiteral("picture")};
    // Four pictures at the pixel limit make the bound of all pictures together; <use> copies count.
    const QByteArray atLimit = embedded("PNG", "image/png", 1024, 1024);
    // The id "picture" cannot serve as the marker in the rows with copies, because the references
    // contain it as well. The start of the data occurs only in the pictures themselves.
    const QStringList pictureData = {QStringLiteral("data:image/png")};
    QTest::newRow("pictures at their total bound")
            << svg(blockPath + repeated(atLimit, 4)) << true << (block + pictureData) << none;
    // Once the total is exceeded, every picture goes, not just the fifth, while the path stays.
    QTest::newRow("pictures over their total bound")
            << svg(blockPath + repeated(atLimit, 5)) << true << block << pictureData;
    QTest::newRow("picture and copies at the total bound")
            << svg(blockPath + atLimit + repeated("<use xlink:href=\"#picture\"/>", 3)) << true << (block + pictureData)
            << none;
    QTest::newRow("picture and copies over the total bound")
            << svg(blockPath + atLimit + repeated("<use xlink:href=\"#picture\"/>", 4)) << true << block << pictureData;
    // The references alone use up the element budget, and the root and the path push it over.
    // Unlike too many pictures, this leaves nothing of the icon, not even its path.
    QTest::newRow("over the drawing budget")
            << svg(blockPath + repeated("<use xlink:href=\"#block\"/>", SvgDrawBudget::kMaxElements)) << true << none
            << block;
    QTest::newRow("root is text") << QByteArray("<text id=\"t1\">A</text>") << false << none
                                  << QStringList{QStringLiteral("t1")};
}

void TestSvgFilter::renderable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, drawText);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, removed);

    const QString result = SvgRenderFilter::renderable(bytes, QString(), drawText);

    // An empty result would pass the second loop for any row, so a row that expects part of its
    // icon to survive has to name that part in kept.
    for (const QString &marker : kept)
        QVERIFY2(result.contains(marker), qPrintable(marker));
    for (const QString &marker : removed)
        QVERIFY2(!result.contains(marker), qPrintable(marker));
}

// A stroke width the painter refuses is drawn as the painter always drew it, at width 1, and the
// painter's warning never reaches the host's log. Each row has the same icon with width 1 written out.
void TestSvgFilter::refusedStrokeWidths_data()
{
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<QByteArray>("atWidthOne");
    QTest::addColumn<bool>("refused");
    const QByteArray line = "<path d=\"M2 2L14 10\" stroke=\"red\" ";
    // The group sets a width of 3, which the line would inherit if its own width were merely
    // dropped. Only a width that really becomes 1 gives the expected picture.
    const auto inGroup = [&](const QByteArray &width) {
        return svg("<g stroke-width=\"3\">" + line + width + "/></g>");
    };
    const QByteArray one = inGroup("stroke-width=\"1\"");
    QTest::newRow("attribute") << inGroup("stroke-width=\"40000\"") << one << true;
    QTest::newRow("negative") << inGroup("stroke-width=\" -0.5 \"") << one << true;
    QTest::newRow("with a unit") << inGroup("stroke-width=\"32768mm\"") << one << true;
    QTest::newRow("largest a float holds") << inGroup("stroke-width=\"-3.4e38\"") << one << true;
    QTest::newRow("style attribute") << inGroup("style=\"fill:none; stroke-width : 1e9px ;stroke-linecap:round\"")
                                     << inGroup("style=\"fill:none; stroke-width : 1;stroke-linecap:round\"") << true;
    // Here the refused width reaches the line by inheritance, so it must be replaced on the group.
    QTest::newRow("on the group") << svg("<g stroke-width=\"99999\">" + line + "/></g>")
                                  << svg("<g stroke-width=\"1\">" + line + "/></g>") << true;
    // The placeholder stands for the width of class a, which is followed by !important. Class b
    // keeps its width of 2 in both icons, so changing its rule as well would show as a difference
    // between the pictures.
    const QByteArray sheet = "<style>.a{stroke:red;stroke-width:%1!important}.b{stroke-width:2}</style>"
                             "<path class=\"a\" d=\"M2 2L14 10\"/><path class=\"b\" d=\"M2 12L14 2\" stroke=\"red\"/>";
    // The replacement works in place, so each use starts from its own copy of the sheet.
    QTest::newRow("style sheet") << svg(QByteArray(sheet).replace("%1", "70000"))
                                 << svg(QByteArray(sheet).replace("%1", "1")) << true;
    // Widths the painter takes are drawn as they are.
    QTest::newRow("largest width taken") << inGroup("stroke-width=\"32767.5\"") << one << false;
    QTest::newRow("zero") << inGroup("stroke-width=\"0\"") << one << false;
    // The renderer reads a number beyond a float as 0.
    QTest::newRow("beyond a float") << inGroup("stroke-width=\"1e39\"") << one << false;
}

void TestSvgFilter::refusedStrokeWidths()
{
    QFETCH(QByteArray, icon);
    QFETCH(QByteArray, atWidthOne);
    QFETCH(bool, refused);
    // Draws the bytes with the renderer directly, without IconPainter or the filter. The image is
    // filled first because a new QImage holds undefined pixels, which would spoil the comparison.
    const auto unfiltered = [](const QByteArray &bytes) {
        QSvgRenderer renderer(bytes);
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    };
    QImage picture;
    QStringList warnings;
    {
        // The warnings are copied out while the capture object still exists, and the block keeps
        // the second paint and the checks outside its lifetime.
        const LogCapture capture;
        picture = IconPainter::paint(icon, IconStyle::Light, 48, 48);
        warnings = capture.otherWarnings();
    }
    QCOMPARE(warnings, QStringList());
    QVERIFY(!picture.isNull());
    // This checks both directions: a refused width must give the same picture as width 1, and a
    // width the painter takes must give a different one, so replacing too much fails as well.
    QCOMPARE(picture == IconPainter::paint(atWidthOne, IconStyle::Light, 48, 48), refused);
    if (!refused)
        return;
    // Unfiltered, the painter warns and draws the same width 1.
    QImage drawnByPainter;
    {
        const LogCapture capture;
        drawnByPainter = unfiltered(icon);
        warnings = capture.otherWarnings();
    }
    // This proves that the icon does provoke a warning. Without it, the empty list from the
    // filtered drawing could simply mean that there was nothing to suppress.
    QVERIFY(!warnings.isEmpty());
    // Both pictures come from the bare renderer, which confirms that width 1 is what the painter
    // itself falls back to and that the filter does not change the look of the icon.
    QCOMPARE(drawnByPainter, unfiltered(atWidthOne));
}

// Only a QCoreApplication is created, so everything is drawn into a QImage without a window
// system. The icons that refusedStrokeWidths draws hold no text, which would need the fonts of a
// GUI application.
QTEST_GUILESS_MAIN(TestSvgFilter)
#include "tst_svgfilter.moc"

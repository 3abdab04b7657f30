// SPDX-License-Identifier: MIT
// The recolouring walk over an icon document: which elements receive the fill colour.
#include "DomAttributeWalk.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtTest>

namespace {

// Expected attributes after the walk, as "id:attribute=value"; an empty value means the attribute
// must be absent.
using Expectations = QStringList;

// Depth-first search in document order that tests an element before its children, so the root can
// match too. It returns the first match, or a null element when no id fits. The returned handle
// refers to the node in the tree itself, not to a copy.
QDomElement elementWithId(const QDomElement &root, const QString &id)
{
    if (root.attribute(QStringLiteral("id")) == id)
        return root;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QDomElement found = elementWithId(child, id);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

}

// Each row is parsed into a DOM tree, the walk edits that tree in place, and the result is read
// back by element id. An element a row wants checked therefore needs an id of its own.
class TestRecolouring : public QObject
{
    Q_OBJECT

private slots:
    void setsFillOnPathElementsOnly_data();
    void setsFillOnPathElementsOnly();
};

// The streamed values must follow the column order, and the column names must match those fetched
// in the test function.
void TestRecolouring::setsFillOnPathElementsOnly_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<Expectations>("expected");

    QTest::newRow("path at the top") << "<svg><path id=\"p\"/></svg>"
                                     << "white" << Expectations{"p:fill=white"};
    // The paths sit at different depths, and p2 and p3 follow a subtree, so the walk has to return
    // to later siblings after descending. The group itself must stay without a fill.
    QTest::newRow("paths in nested groups")
            << "<svg><g id=\"g1\"><g><g><path id=\"p1\"/></g><path id=\"p2\"/></g></g><path id=\"p3\"/></svg>"
            << "black" << Expectations{"p1:fill=black", "p2:fill=black", "p3:fill=black", "g1:fill="};
    QTest::newRow("existing fill overwritten") << "<svg><path id=\"p\" fill=\"#ff0000\"/></svg>"
                                               << "white" << Expectations{"p:fill=white"};
    QTest::newRow("other shapes keep their fill")
            << "<svg><circle id=\"c\" fill=\"red\"/><rect id=\"r\" fill=\"red\"/><polygon id=\"y\"/>"
               "<g id=\"g\" fill=\"red\"><ellipse id=\"e\"/></g></svg>"
            << "white" << Expectations{"c:fill=red", "r:fill=red", "y:fill=", "g:fill=red", "e:fill="};
    // The value holds a colon itself, which is why the test splits the id off at the first colon
    // only.
    QTest::newRow("style attribute untouched") << "<svg><path id=\"p\" style=\"fill:red\"/></svg>"
                                               << "white" << Expectations{"p:fill=white", "p:style=fill:red"};
    QTest::newRow("clipPath and textPath are not path, paths inside them are")
            << "<svg><clipPath id=\"c\"><path id=\"p1\"/></clipPath>"
               "<text><textPath id=\"t\"><path id=\"p2\"/></textPath></text></svg>"
            << "white" << Expectations{"c:fill=", "t:fill=", "p1:fill=white", "p2:fill=white"};
    // The tag names differ from "path" in case or by a prefix. The prefix is part of the name here
    // because the document is parsed without namespace processing.
    QTest::newRow("tag compared exactly") << "<svg><Path id=\"p1\"/><PATH id=\"p2\"/><svg:path id=\"p3\"/></svg>"
                                          << "white" << Expectations{"p1:fill=", "p2:fill=", "p3:fill="};
    QTest::newRow("text and comments between elements")
            << "<svg>text<!-- note --><path id=\"p1\"/>more<![CDATA[x]]><g><path id=\"p2\"/></g></svg>"
            << "black" << Expectations{"p1:fill=black", "p2:fill=black"};
    // A match does not end the descent: the path inside the matching root is coloured as well.
    QTest::newRow("root element is a path") << "<path id=\"p\"><path id=\"q\"/></path>"
                                            << "white" << Expectations{"p:fill=white", "q:fill=white"};
}

void TestRecolouring::setsFillOnPathElementsOnly()
{
    QFETCH(QString, svg);
    QFETCH(QString, colour);
    QFETCH(Expectations, expected);
    QDomDocument document;
    // False turns namespace processing off, so the undeclared prefix in "svg:path" is no fault and
    // stays in the tag name.
    QVERIFY(document.setContent(svg, false));
    QDomElement root = document.documentElement();

    DomAttributeWalk::setAttributeRecursive(root, QStringLiteral("path"), QStringLiteral("fill"), colour);

    for (const QString &expectation : expected) {
        // "p:style=fill:red" splits into id "p", attribute "style" and value "fill:red": the value
        // is all that follows the first equals sign.
        const QString id = expectation.section(QLatin1Char(':'), 0, 0);
        const QString attribute = expectation.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
        const QString value = expectation.section(QLatin1Char('='), 1);
        const QDomElement element = elementWithId(root, id);
        // Without this check a mistyped id would pass an expectation of absence, since a null
        // element has no attributes.
        QVERIFY2(!element.isNull(), qPrintable(id));
        // attribute() gives an empty string for a missing attribute and for an empty one, so
        // presence is compared separately.
        QCOMPARE(element.hasAttribute(attribute), !value.isEmpty());
        QCOMPARE(element.attribute(attribute), value);
    }
}

QTEST_GUILESS_MAIN(TestRecolouring)
#include "tst_recolouring.moc"

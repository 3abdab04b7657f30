// SPDX-License-Identifier: MIT
// Cache file names.
#include "CachePathBuffer.h"
#include "IconCacheName.h"

#include <QtTest>

// Holds two builders of cache file names to the same result: IconCacheName::fileName() sets the
// rule for any model, and CachePathBuffer takes only some models and refuses the rest. One table
// of rows feeds both tests, and the second test adds a very long name and extreme sizes.
class CacheNamingTest : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
    void hitPathNamesLikeTheRule_data();
    void hitPathNamesLikeTheRule();
};

void CacheNamingTest::fileName_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "AB-12" << 64 << 48 << "AB-12_64x48.png";
    QTest::newRow("case kept") << "ab-12" << 64 << 48 << "ab-12_64x48.png";
    QTest::newRow("width before height") << "m" << 128 << 32 << "m_128x32.png";
    QTest::newRow("separators") << "a/b\\c" << 1 << 2 << "a_b_c_1x2.png";
    // Seven reserved characters become seven underscores, one for each.
    QTest::newRow("reserved characters") << "x:*?\"<>|y" << 1 << 1 << "x_______y_1x1.png";
    QTest::newRow("control characters") << QStringLiteral("t\tn\nz\x01\x7f") << 1 << 1 << "t_n_z___1x1.png";
    // The two bytes are one character and give one underscore. The literal is split because the b
    // would otherwise be read as part of the hex escape.
    QTest::newRow("c1 control") << QString::fromUtf8("a\xc2\x85"
                                                     "b")
                                << 1 << 1 << "a_b_1x1.png";
    QTest::newRow("utf-8 kept") << QString::fromUtf8("Größe-µ") << 8 << 8 << QString::fromUtf8("Größe-µ_8x8.png");
    QTest::newRow("placeholders stay text") << "%2x%1" << 3 << 4 << "%2x%1_3x4.png";
    QTest::newRow("dots stay inside the folder") << ".." << 1 << 1 << ".._1x1.png";
    QTest::newRow("empty") << "" << 64 << 64 << "_64x64.png";
    QTest::newRow("negative size") << "m" << -1 << 0 << "m_-1x0.png";
}

void CacheNamingTest::fileName()
{
    QFETCH(QString, model);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, expected);
    QCOMPARE(IconCacheName::fileName(model, width, height), expected);
}

// The cache hit path builds names without Qt; where it takes a name, it must name it as the rule does.
void CacheNamingTest::hitPathNamesLikeTheRule_data()
{
    // Also declares the columns, so it has to run before rows are added here.
    fileName_data();
    QTest::newRow("longer than the hit path's buffer")
            << QString(2000, QLatin1Char('m')) << 1 << 1 << QString(2000, QLatin1Char('m')) + "_1x1.png";
    QTest::newRow("extreme sizes") << "m" << INT_MIN << INT_MAX << "m_-2147483648x2147483647.png";
}

void CacheNamingTest::hitPathNamesLikeTheRule()
{
    QFETCH(QString, model);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, expected);
    const std::string prefix = "/cache/";
    const QByteArray modelBytes = model.toUtf8();
    bool printableAscii = true;
    // Bytes of non-ASCII text fail either way: they are negative where char is signed and above
    // 0x7f where it is not.
    for (char c : modelBytes)
        printableAscii = printableAscii && c >= 0x20 && c < 0x7f;

    CachePathBuffer buffer;
    const bool built = buffer.build(prefix, modelBytes.constData(), width, height);

    // A refusal is as binding as a result. Names with separators or reserved characters are still
    // taken, so the buffer has to replace them as the rule does.
    QCOMPARE(built, printableAscii && modelBytes.size() < 900);
    QCOMPARE(IconCacheName::fileName(model, width, height), expected);
    if (built) {
        QCOMPARE(QByteArray(buffer.path()), QByteArray(prefix.c_str()) + expected.toUtf8());
        // copyTo() is given no length, so the array must be large enough: 899 for the model, 7 for
        // the prefix, at most 27 for sizes and extension and 1 for the terminator make 934.
        char out[1024];
        buffer.copyTo(out);
        QCOMPARE(QByteArray(out), QByteArray(buffer.path()));
    }
}

QTEST_APPLESS_MAIN(CacheNamingTest)
#include "tst_cachenaming.moc"

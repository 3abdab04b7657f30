// SPDX-License-Identifier: MIT
// The removal of leftover temporary files reaches only files of the library's own naming in the
// folder it is given, and nothing when that folder is empty or relative (the host's current folder).
#include "LeftoverTempFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class LeftoverTempFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void removesOnlyTheLibrarysNames_data();
    void removesOnlyTheLibrarysNames();
};

void LeftoverTempFilesTest::removesOnlyTheLibrarysNames_data()
{
    QTest::addColumn<QString>("given");  // "" empty, "." relative, "abs" the folder's absolute path
    QTest::addColumn<bool>("removes");
    QTest::newRow("absolute folder") << QStringLiteral("abs") << true;
    QTest::newRow("empty folder") << QString() << false;
    QTest::newRow("relative folder") << QStringLiteral(".") << false;
}

void LeftoverTempFilesTest::removesOnlyTheLibrarysNames()
{
    QFETCH(QString, given);
    QFETCH(bool, removes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList hostFiles{QStringLiteral("deviceicon_dl.db"), QStringLiteral("notes.db.AbCdEf"),
                                QStringLiteral("deviceicon_dl.db.AbCdE"), QStringLiteral("DEVICEICON_DL.DB.QqQqQq")};
    const QString leftover = QStringLiteral("deviceicon_dl.db.AbCdEf");
    for (const QString &name : hostFiles + QStringList{leftover}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The current folder is the temporary one, so a fault cannot reach another.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const int removed = LeftoverTempFiles::removeAllIn(given == QLatin1String("abs") ? dir.path() : given,
                                                       QStringLiteral("deviceicon_dl.db"));
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(removed, removes ? 1 : 0);
    QCOMPARE(QFile::exists(dir.filePath(leftover)), !removes);
    for (const QString &name : hostFiles)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
}

QTEST_GUILESS_MAIN(LeftoverTempFilesTest)
#include "tst_leftovertempfiles.moc"

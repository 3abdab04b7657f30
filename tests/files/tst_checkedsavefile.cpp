// SPDX-License-Identifier: MIT
// What a checked write does to the file already under the target's name, and what it leaves beside it.
#include "CheckedSaveFile.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(CheckedSaveFile::Durability)

class TestCheckedSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void existingTarget_data();
    void existingTarget();
    void missingFolder_data();
    void missingFolder();
};

void TestCheckedSaveFile::existingTarget_data()
{
    QTest::addColumn<CheckedSaveFile::Durability>("durability");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const auto unsynced = CheckedSaveFile::Durability::Unsynced;
    const auto synced = CheckedSaveFile::Durability::Synced;
    QTest::newRow("cache picture, no file yet") << unsynced << false << QByteArray() << QByteArray("new");
    // Left empty by a power cut: drawn again.
    QTest::newRow("cache picture over an empty file") << unsynced << true << QByteArray() << QByteArray("new");
    // Another writer's complete picture is as good as this one and is never removed.
    QTest::newRow("cache picture over a complete file")
            << unsynced << true << QByteArray("other writer") << QByteArray("other writer");
    QTest::newRow("database over the old one") << synced << true << QByteArray("old") << QByteArray("new");
}

void TestCheckedSaveFile::existingTarget()
{
    QFETCH(CheckedSaveFile::Durability, durability);
    QFETCH(bool, targetExists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("AB-12_64x64.png"));
    QVERIFY(TestFiles::writeFile(folder.filePath(QStringLiteral("host.png")), "the host's"));
    // An empty file of the host's beside the target: only the target's own name is ever replaced.
    QVERIFY(TestFiles::writeFile(folder.filePath(QStringLiteral("AB-12_64x64.png.host")), QByteArray()));
    if (targetExists)
        QVERIFY(TestFiles::writeFile(target, before));

    QString error;
    QVERIFY2(CheckedSaveFile::write(target, "new", &error, durability), qPrintable(error));

    QCOMPARE(TestFiles::readFile(target), after);
    // Nothing else touched, no temporary file left behind.
    QCOMPARE(TestFiles::readFile(folder.filePath(QStringLiteral("host.png"))), QByteArray("the host's"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("AB-12_64x64.png"), QStringLiteral("AB-12_64x64.png.host"),
                          QStringLiteral("host.png")}));
}

void TestCheckedSaveFile::missingFolder_data()
{
    QTest::addColumn<CheckedSaveFile::Durability>("durability");
    QTest::newRow("cache picture") << CheckedSaveFile::Durability::Unsynced;
    QTest::newRow("database") << CheckedSaveFile::Durability::Synced;
}

// Another process removed the folder: the write fails with its reason and Qt says nothing of its own.
void TestCheckedSaveFile::missingFolder()
{
    QFETCH(CheckedSaveFile::Durability, durability);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("removed/AB-12_64x64.png"));

    LogCapture log;
    QString error;
    QVERIFY(!CheckedSaveFile::write(target, "new", &error, durability));
    QVERIFY2(error.startsWith(QStringLiteral("cannot create a temporary file: ")), qPrintable(error));
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestCheckedSaveFile)
#include "tst_checkedsavefile.moc"

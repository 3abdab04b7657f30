// SPDX-License-Identifier: MIT
// The icon cache on a small file system that fills up while eight host threads ask for pictures
// through the C interface, in a host without Qt: an answer never names an incomplete picture, and
// once there is room again every answer is the picture asked for.
#include "AppFolder.h"
#include "CacheLayout.h"
#include "FixtureNames.h"
#include "FullDiskTestMain.h"
#include "LogCapture.h"
#include "RefusedFeed.h"
#include "SmallFileSystem.h"
#include "TalServerIconLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

const QList<QByteArray> kModels = {"ZN-100",  "ZN-120",  "ZN-220",  "ZN-240+",  "ZN-410",
                                   "ZN-440X", "ZN-460T", "ZR-800U", "ZR-1200U", "ZR-1600RP"};
const int kSizes = 20;
const int kThreads = 8;
const int kRequestsPerThread = 400;

struct Request
{
    QByteArray model;
    QSize size;
};

// Every model of the sample database at twenty sizes.
Request request(int index)
{
    const int side = 16 + 8 * (index % kSizes);
    return {kModels.at(index / kSizes % kModels.size()), QSize(side, side * 3 / 4)};
}

QString defaultPicture(const Request &request)
{
    return FixtureNames::defaultPicture(request.size.width(), request.size.height());
}

struct Answer
{
    Request request;
    QString path;
};

// Why the file is not a complete PNG (of the size, when one is given); empty when it is.
QString pictureFault(const QString &path, const QSize &size = QSize())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    const QByteArray bytes = file.readAll();
    if (!bytes.endsWith(QByteArray::fromHex("0000000049454e44ae426082")))
        return QStringLiteral("%1 bytes without the end chunk").arg(bytes.size());
    QImage image;
    if (!image.loadFromData(bytes, "PNG"))
        return QStringLiteral("does not decode");
    if (size.isValid() && image.size() != size)
        return QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
    return QString();
}

}

class FullCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void answersNameOnlyCompletePictures();

private:
    QString ask(const Request &request);
    // The fault of an answer: a picture of its own must be complete and of the size asked for,
    // the default picture complete and of the size asked for too.
    QString answerFault(const Answer &answer) const;

    TalIconLibHandle m_handle = nullptr;
    QString m_cacheDir;
};

QString FullCacheTest::ask(const Request &request)
{
    char path[4096] = {};
    GetImagePath(m_handle, request.model.constData(), request.size.width(), request.size.height(), path);
    return QString::fromUtf8(path);
}

QString FullCacheTest::answerFault(const Answer &answer) const
{
    const QString asked = QStringLiteral("%1_%2x%3")
                                  .arg(QString::fromLatin1(answer.request.model))
                                  .arg(answer.request.size.width())
                                  .arg(answer.request.size.height());
    const QString fault = answer.path == m_cacheDir + QLatin1Char('/') + asked + QStringLiteral(".png")
            ? pictureFault(answer.path, answer.request.size)
            : answer.path == m_cacheDir + QLatin1Char('/') + defaultPicture(answer.request)
            ? pictureFault(answer.path, answer.request.size)
            : QStringLiteral("unexpected answer");
    return fault.isEmpty() ? fault : QStringLiteral("%1 (asked for %2): %3").arg(answer.path, asked, fault);
}

void FullCacheTest::answersNameOnlyCompletePictures()
{
    // Room for the twenty default pictures (each file takes a page at least) besides the filler.
    SmallFileSystem cacheFs(320 * 1024);
    SKIP_WITHOUT_SMALL_FILE_SYSTEM(cacheFs)
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(AppFolder::builtAppDir() + QLatin1Char('/') + FixtureNames::shippedDb(),
                        folder.shippedDbPath()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(cacheFs.path()));

    LogCapture log(LogCapture::AllThreads);
    m_handle = InitialIconLibDll(folder.appDir().toUtf8().constData(), folder.downloadDir().toUtf8().constData(), 1,
                                 kRefusedFeed, 0);
    QVERIFY(m_handle);
    // The default pictures are drawn while there is room, so that every fallback answer names a file
    // that exists.
    for (int i = 0; i < kSizes; ++i) {
        const Request unknown{"ZX-9999", request(i).size};
        const QString answer = ask(unknown);
        QVERIFY2(
                CacheLayout::isInPictureFolder(cacheFs.path() + QLatin1Char('/') + FixtureNames::cacheFolder(), answer),
                qPrintable(answer));
        m_cacheDir = CacheLayout::pictureFolderOf(answer);
        QCOMPARE(answer, m_cacheDir + QLatin1Char('/') + defaultPicture(unknown));
        QVERIFY(pictureFault(answer, unknown.size).isEmpty());
    }
    QVERIFY(cacheFs.fill(QStringLiteral("filler"), 96 * 1024));

    QVector<QVector<Answer>> answers(kThreads);
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([this, t, &answers] {
            for (int i = 0; i < kRequestsPerThread; ++i) {
                const Request asked = request(i * 7 + t * 31);
                answers[t].append({asked, ask(asked)});
            }
        });
    }
    for (std::thread &host : hosts)
        host.join();

    QVector<Request> fellBack;
    for (const QVector<Answer> &ofThread : answers) {
        for (const Answer &answer : ofThread) {
            const QString fault = answerFault(answer);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            if (FixtureNames::isDefaultPicture(QFileInfo(answer.path).fileName()))
                fellBack.append(answer.request);
        }
    }
    QVERIFY2(fellBack.size() > 12, "the cache file system never filled up");
    QVERIFY(log.hasWarning(QStringLiteral("picture not cached:")));
    // Nothing else is left under a final name either, and no temporary file stays behind.
    const QRegularExpression cacheName(QStringLiteral("_(\\d+)x(\\d+)\\.png$"));
    for (const QString &name : QDir(m_cacheDir).entryList({QStringLiteral("*.png*")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch size = cacheName.match(name);
        QVERIFY2(size.hasMatch(), qPrintable(name));
        const QString fault =
                pictureFault(m_cacheDir + QLatin1Char('/') + name,
                             size.hasMatch() ? QSize(size.captured(1).toInt(), size.captured(2).toInt()) : QSize());
        QVERIFY2(fault.isEmpty(), qPrintable(name + QStringLiteral(": ") + fault));
    }

    // With room again, requests that failed before get their own, complete pictures.
    QVERIFY(QFile::remove(cacheFs.path() + QStringLiteral("/filler")));
    for (int i = 0; i < 12; ++i) {
        const Request again = fellBack.at(i * fellBack.size() / 12);
        const Answer answer{again, ask(again)};
        QVERIFY2(!FixtureNames::isDefaultPicture(QFileInfo(answer.path).fileName()), qPrintable(answer.path));
        const QString fault = answerFault(answer);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    UninitialIconLibDll(m_handle);
    m_handle = nullptr;
}

FULL_DISK_TEST_MAIN(FullCacheTest, false)
#include "tst_fullcache.moc"

// SPDX-License-Identifier: MIT
// A fleet of hosts without Qt (iconhost) of one user: two styles and two application folders whose
// shipped databases differ, started in rounds, a dozen at a time, all on one per-user data folder and
// one download folder, against the local test update host, which releases a newer database between
// two rounds. Two more hosts stay open from the first round to the end.
//
// Every answer is checked while its host still lives, after all hosts of its round have started
// (and swept the cache): its file is there and has the right pixels. "Right" means equal, pixel for
// pixel, to the icon the answer must show, drawn in this process by the library's own painter in
// the host's style. The icons of the test's databases are shapes that differ from each other, so a
// match tells which icon of which database the picture was drawn from: the host's shipped database
// before the release, the released one after it, the default picture only for the model the shipped
// databases do not know. Each reference is checked to show the style's colour and nothing else.
//
// The update host's request log gives the transfers of the database (exactly one, by one of the
// release round's hosts) and the feed's conditional requests: once the release round is over, each
// feed request names the released feed's ETag and is answered 304.
//
// A second case makes one interleaving of the fleet certain: a host whose check reads the feed only
// after another host has transferred and installed the same offer.
#include "AppFolder.h"
#include "CacheLayout.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconCacheName.h"
#include "IconHostRun.h"
#include "IconPainter.h"
#include "IconRecolouring.h"
#include "IconStyle.h"
#include "PixelCensus.h"
#include "PlantedFiles.h"
#include "TestUpdateHost.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
const QString kFeedPath = QStringLiteral("/SoftwareReleaseS.xml");
const QString kDbPath = QStringLiteral("/db/") + FixtureNames::downloadedDb();
const QString kKnownModel = QStringLiteral("ab-12");
// Known only to the released database.
const QString kNewModel = QStringLiteral("new-1");
const QByteArray kFeedTagBefore = "\"feed-5\"";
const QByteArray kFeedTagAfter = "\"feed-7\"";
const QString kStyles[] = {QStringLiteral("light"), QStringLiteral("dark")};
const int kRounds = 4;
// The newer database is released before this round starts.
const int kReleaseRound = 2;
// Hosts of each application folder and style in a round: 2 x 2 x 3, a dozen.
const int kHostsPerKind = 3;
const int kPictureSide = 64;
// Bounds, each far above what one step takes on a busy machine.
const int kStepMs = 30000;
const int kHostWaitMs = 60000;

// The shapes of the icons, one path each in a 16 x 16 view box.
const char *const kDefaultShape = "M2 2h12v12H2z";
const char *const kShippedShapes[] = {"M2 2h5v12H2z", "M2 2h12v5H2z"};  // ab-12 of each application folder
const char *const kReleasedShape = "M9 9h5v5H9z";                       // ab-12 of the released database
const char *const kNewModelShape = "M8 2l6 12H2z";                      // new-1 of the released database

QByteArray shapeSvg(const char *path)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><path d=\"") + path
            + "\"/></svg>";
}

IconDbContent database(int version, const char *knownModelShape, bool withNewModel)
{
    IconDbContent content = FixtureDb::standard(version, 2);
    content.icons = {{FixtureNames::defaultIcon(), shapeSvg(kDefaultShape)},
                     {QStringLiteral("ic_ab12"), shapeSvg(knownModelShape)}};
    if (withNewModel) {
        content.models << qMakePair(kNewModel, QStringLiteral("ic_new"));
        content.icons << qMakePair(QStringLiteral("ic_new"), shapeSvg(kNewModelShape));
    }
    return content;
}

IconStyle styleOf(const QString &style)
{
    return style == QLatin1String("light") ? IconStyle::Light : IconStyle::Dark;
}

// What a picture may show: one icon of one database.
enum class Picture
{
    Default,
    Shipped,   // ab-12 of the host's application folder
    Released,  // ab-12 of the released database
    NewModel   // new-1 of the released database
};

QString pictureName(Picture picture)
{
    switch (picture) {
    case Picture::Default:
        return QStringLiteral("the default picture");
    case Picture::Shipped:
        return QStringLiteral("the shipped database's picture");
    case Picture::Released:
        return QStringLiteral("the released database's picture of ab-12");
    case Picture::NewModel:
        return QStringLiteral("the released database's picture of new-1");
    }
    return QString();
}

struct Application
{
    std::unique_ptr<AppFolder> folder;
    const char *shippedShape = nullptr;
};

// One iconhost process of the fleet.
struct FleetHost
{
    int application = 0;
    QString style;
    // Round it started in; the hosts that stay open are of round 0.
    int round = 0;
    bool staysOpen = false;
    // Asks only once the released database is installed, and for the new model twice: an instance
    // that started on the shipped database takes the new one into use at the request that would get
    // the default picture, answers that very request from it, and answers from it from then on.
    bool asksAfterInstall = false;
    std::unique_ptr<QProcess> process;
    QByteArray unreadOutput;
    QByteArray errorOutput;
    QVector<QPair<QString, QString>> answers;  // model, path
    // Set once one of its answers came from the released database.
    bool onReleasedDb = false;

    QStringList models() const
    {
        QStringList models{kKnownModel, kNewModel};
        if (asksAfterInstall)
            models << kNewModel;
        return models;
    }

    QString label() const
    {
        return QStringLiteral("round %1, application %2, %3%4%5")
                .arg(round)
                .arg(application)
                .arg(style, staysOpen ? QStringLiteral(", stays open") : QString(),
                     asksAfterInstall ? QStringLiteral(", asks after the install") : QString());
    }
};

// A feed server on loopback that holds every request until the test answers them, so that a host's
// check reads the feed exactly when the test wants it to.
struct HeldFeed
{
    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> received;

    bool listen()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                received.insert(socket, QByteArray());
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { received[socket] += socket->readAll(); });
            }
        });
        return server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/SoftwareReleaseS.xml").arg(server.serverPort()); }
    int heldRequests() const
    {
        int count = 0;
        for (const QByteArray &request : received)
            count += request.contains("\r\n\r\n");
        return count;
    }
    void answer(const QByteArray &body)
    {
        for (auto it = received.cbegin(); it != received.cend(); ++it) {
            it.key()->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            it.key()->disconnectFromHost();
        }
    }
};

// Counts of the whole fleet, reported at the end.
struct FleetFigures
{
    int hosts = 0;
    int answers = 0;
    int answerChecks = 0;
    int feedRequests = 0;
    int conditionalFeedRequests = 0;
    int feedNotModified = 0;
    int feedRequestsAfterRelease = 0;
    int feedNotModifiedAfterRelease = 0;
};
}

class FleetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fleetSharesFoldersThroughAnUpdate();
    void checkAfterAnotherProcessInstalledTheOffer();

private:
    void startHost(FleetHost &host, const QString &releaseFile);
    static void readAnswers(FleetHost &host);
    // A line per host: its answers so far, whether it runs, and what it wrote to its error output.
    static QString hostStates(const std::vector<std::unique_ptr<FleetHost>> &hosts);
    // Checks every answer of host now: its file exists in a picture folder of its style and shows
    // what the answer may show at this point of the fleet's life.
    void checkAnswers(FleetHost &host);
    // What the host's answer to its request of that index may show.
    QVector<Picture> allowedPictures(const FleetHost &host, int request) const;
    QString installedDbPath() const;
    QImage reference(Picture picture, const FleetHost &host) const;
    QString releaseFile(int round) const;
    // The feed requests of the round, from the update host's log from index first on.
    void checkFeedRequests(int round, int first);

    TestUpdateHost m_host;
    TestUpdateHost::Answer m_feedBefore;
    TestUpdateHost::Answer m_feedAfter;
    QTemporaryDir m_shared;
    QString m_dataHome;
    QString m_downloadDir;
    QString m_cacheDir;
    QTemporaryDir m_gates;
    Application m_applications[2];
    QByteArray m_releasedDb;
    FleetFigures m_figures;
};

void FleetTest::initTestCase()
{
#ifdef Q_OS_WIN
    QSKIP("not run under Wine, where each of the dozen hosts at a time would be a Wine process of its own; "
          "tst_concurrenthosts and tst_updateoverstarts run host processes that share folders there");
#endif
    QVERIFY(m_host.start());
    QVERIFY(m_shared.isValid() && m_gates.isValid());
    m_dataHome = m_shared.filePath(QStringLiteral("data"));
    m_downloadDir = m_shared.filePath(QStringLiteral("download"));
    m_cacheDir = m_dataHome + QLatin1Char('/') + FixtureNames::cacheFolder();
    QVERIFY(QDir().mkpath(m_dataHome) && QDir().mkpath(m_downloadDir));
    for (int i = 0; i < 2; ++i) {
        Application &application = m_applications[i];
        application.folder = std::make_unique<AppFolder>(QStringLiteral("app-%1").arg(i));
        application.shippedShape = kShippedShapes[i];
        QVERIFY(application.folder->isValid());
        QVERIFY(FixtureDb::write(application.folder->shippedDbPath(), database(5, application.shippedShape, false)));
    }
    m_releasedDb = FixtureDb::databaseBytes(database(7, kReleasedShape, true));
    QVERIFY(!m_releasedDb.isEmpty());

    // Every reference is drawn, in the style's colour only, and told apart from the others.
    for (const QString &style : kStyles) {
        FleetHost probe;
        probe.style = style;
        const QRgb colour = QColor(IconRecolouring::pathFill(styleOf(style))).rgb();
        QVector<QImage> drawn;
        for (int application = 0; application < 2; ++application) {
            probe.application = application;
            for (Picture picture : {Picture::Default, Picture::Shipped, Picture::Released, Picture::NewModel}) {
                const QImage image = reference(picture, probe);
                QVERIFY(!image.isNull());
                const PixelCensus census = PixelCensus::of(image, colour);
                QVERIFY2(census.visible > 0 && census.offColour == 0, qPrintable(pictureName(picture)));
                if (application == 0 || picture == Picture::Shipped) {
                    QVERIFY2(!drawn.contains(image), qPrintable(pictureName(picture)));
                    drawn << image;
                }
            }
        }
    }
}

QString FleetTest::installedDbPath() const
{
    return m_downloadDir + QLatin1Char('/') + FixtureNames::downloadedDb();
}

QString FleetTest::releaseFile(int round) const
{
    return m_gates.filePath(QStringLiteral("release-%1").arg(round));
}

QImage FleetTest::reference(Picture picture, const FleetHost &host) const
{
    const char *shape = kDefaultShape;
    if (picture == Picture::Shipped)
        shape = m_applications[host.application].shippedShape;
    else if (picture == Picture::Released)
        shape = kReleasedShape;
    else if (picture == Picture::NewModel)
        shape = kNewModelShape;
    return IconPainter::paint(shapeSvg(shape), styleOf(host.style), kPictureSide, kPictureSide)
            .convertToFormat(QImage::Format_ARGB32);
}

void FleetTest::startHost(FleetHost &host, const QString &releaseFile)
{
    host.process = std::make_unique<QProcess>();
    QProcess &process = *host.process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_LOGGING_RULES", "ICONLIB_RECHECK_MS", "ICONLIB_STALL_MS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome);
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}.%{type}: %{message}"));
    process.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--library"),    AppFolder::libraryPath(),
                          QStringLiteral("--app"),        m_applications[host.application].folder->appDir(),
                          QStringLiteral("--download"),   m_downloadDir,
                          QStringLiteral("--style"),      host.style,
                          QStringLiteral("--feed"),       m_host.url(kFeedPath),
                          QStringLiteral("--wait-after"), releaseFile,
                          QStringLiteral("--wait-ms"),    QString::number(kHostWaitMs)};
    if (host.asksAfterInstall)
        arguments << QStringLiteral("--wait-before") << installedDbPath();
    arguments << QStringLiteral("--") << host.models();
    FleetHost *const target = &host;
    connect(&process, &QProcess::readyReadStandardOutput, this, [target] { readAnswers(*target); });
    process.start(AppFolder::iconhostPath(), arguments);
    ++m_figures.hosts;
}

void FleetTest::readAnswers(FleetHost &host)
{
    host.unreadOutput += host.process->readAllStandardOutput();
    int end;
    while ((end = host.unreadOutput.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(host.unreadOutput.left(end));
        host.unreadOutput.remove(0, end + 1);
        const int tab = line.lastIndexOf(QLatin1Char('\t'));
        host.answers.append({line.left(tab), line.mid(tab + 1)});
    }
}

QString FleetTest::hostStates(const std::vector<std::unique_ptr<FleetHost>> &hosts)
{
    QString states;
    for (const auto &host : hosts) {
        if (!host->process)
            continue;
        host->errorOutput += host->process->readAllStandardError();
        states += QStringLiteral("  %1: %2 of %3 answers, %4%5\n")
                          .arg(host->label())
                          .arg(host->answers.size())
                          .arg(host->models().size())
                          .arg(host->process->state() == QProcess::Running ? QStringLiteral("running")
                                       : host->process->state() == QProcess::Starting
                                       ? QStringLiteral("not started yet")
                                       : QStringLiteral("ended with %1").arg(host->process->exitCode()),
                               host->errorOutput.isEmpty()
                                       ? QString()
                                       : QStringLiteral("; error output:\n") + QString::fromUtf8(host->errorOutput));
    }
    return states;
}

// Before the release every host draws from its shipped database; a host of the release round may
// have started before or after the install; after the release round every host uses the released
// database. A host that drew from the released database once keeps doing so.
QVector<Picture> FleetTest::allowedPictures(const FleetHost &host, int request) const
{
    const bool known = host.models().at(request) == kKnownModel;
    if (host.round < kReleaseRound)
        return {known ? Picture::Shipped : Picture::Default};
    if (host.round > kReleaseRound || host.onReleasedDb)
        return {known ? Picture::Released : Picture::NewModel};
    if (known)
        return {Picture::Shipped, Picture::Released};
    if (host.asksAfterInstall && host.models().indexOf(kNewModel) <= request)
        return {Picture::NewModel};
    return {Picture::Default, Picture::NewModel};
}

void FleetTest::checkAnswers(FleetHost &host)
{
    QCOMPARE(host.answers.size(), host.models().size());
    for (int request = 0; request < host.answers.size(); ++request) {
        const QString &model = host.answers[request].first;
        const QString path = QDir::fromNativeSeparators(host.answers[request].second);
        QCOMPARE(model, host.models().at(request));
        const QString context = host.label() + QStringLiteral(": ") + model + QStringLiteral(" -> ") + path;
        ++m_figures.answerChecks;
        QVERIFY2(QFileInfo::exists(path), qPrintable(context + QStringLiteral(" is gone")));
        QVERIFY2(CacheLayout::isInPictureFolder(m_cacheDir, path), qPrintable(context));
        QVERIFY2(QFileInfo(CacheLayout::pictureFolderOf(path)).fileName().startsWith(host.style + QLatin1Char('-')),
                 qPrintable(context));
        const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!picture.isNull(), qPrintable(context + QStringLiteral(" is no picture")));
        const QVector<Picture> allowed = allowedPictures(host, request);
        bool matched = false;
        for (Picture candidate : allowed) {
            if (picture != reference(candidate, host))
                continue;
            matched = true;
            const QString fileName = QFileInfo(path).fileName();
            QVERIFY2(candidate == Picture::Default
                             ? fileName == IconCacheName::defaultFileName(kPictureSide, kPictureSide)
                             : fileName == IconCacheName::fileName(model, kPictureSide, kPictureSide),
                     qPrintable(context));
            host.onReleasedDb = host.onReleasedDb || candidate == Picture::Released || candidate == Picture::NewModel;
            break;
        }
        QStringList expected;
        for (Picture candidate : allowed)
            expected << pictureName(candidate);
        QVERIFY2(matched,
                 qPrintable(context + QStringLiteral(" does not show ") + expected.join(QStringLiteral(" or "))));
    }
}

// Each request is counted as the update host answered it: 304 when it names the current feed's
// ETag. In every round but the first and the release round, each request is answered 304. In the
// release round a host may still name the old ETag, or none: one that found no downloaded database
// as it started but read the record after another had installed one drops the record's validators
// with the installed offer it cannot see.
void FleetTest::checkFeedRequests(int round, int first)
{
    const QList<TestUpdateHost::Request> requests = m_host.requests();
    const TestUpdateHost::Answer &feed = round >= kReleaseRound ? m_feedAfter : m_feedBefore;
    for (int i = first; i < requests.size(); ++i) {
        const TestUpdateHost::Request &request = requests[i];
        if (request.target != kFeedPath.toUtf8())
            continue;
        const bool conditional = request.hasHeader("If-None-Match");
        const bool notModified = TestUpdateHost::conditional(feed, request).status == 304;
        ++m_figures.feedRequests;
        m_figures.conditionalFeedRequests += conditional;
        m_figures.feedNotModified += notModified;
        if (round > kReleaseRound) {
            ++m_figures.feedRequestsAfterRelease;
            m_figures.feedNotModifiedAfterRelease += notModified;
        }
        if (round == 0 || round == kReleaseRound)
            continue;
        QVERIFY2(notModified,
                 qPrintable(QStringLiteral("round %1: a feed request with If-None-Match \"%2\"")
                                    .arg(round)
                                    .arg(QString::fromLatin1(request.header("If-None-Match")))));
    }
}

void FleetTest::fleetSharesFoldersThroughAnUpdate()
{
    // Before the release the feed announces what is shipped already.
    m_feedBefore = TestUpdateHost::Answer::bytes(feedText(5, 2, m_host.url(kDbPath)));
    m_feedBefore.etag = kFeedTagBefore;
    m_feedAfter = TestUpdateHost::Answer::bytes(feedText(7, 2, m_host.url(kDbPath)));
    m_feedAfter.etag = kFeedTagAfter;
    TestUpdateHost::Answer releasedDb = TestUpdateHost::Answer::bytes(m_releasedDb);
    releasedDb.etag = "\"db-7\"";
    m_host.setRoute(kFeedPath, m_feedBefore);
    m_host.clearRequests();

    // The host's own files beside the library's, in the download folder (also in the staging folder's
    // place) and in the per-user data folder (also in the library's cache folder).
    PlantedFiles planted;
    QVERIFY(planted.plant({m_downloadDir + QStringLiteral("/notes.txt"), m_downloadDir + QStringLiteral("/host.svg"),
                           m_downloadDir + QStringLiteral("/icons/x.svg"),
                           m_downloadDir + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/host.txt"),
                           m_dataHome + QStringLiteral("/settings.ini"),
                           m_dataHome + QLatin1Char('/') + FixtureNames::vendorFolder() + QStringLiteral("/host.conf"),
                           m_cacheDir + QStringLiteral("/readme.txt"),
                           m_cacheDir + QStringLiteral("/host-pictures/AB-12_64x64.png")}));

    std::vector<std::unique_ptr<FleetHost>> openHosts;
    std::vector<std::unique_ptr<FleetHost>> roundHosts;
    const QString endFile = m_gates.filePath(QStringLiteral("end"));
    // Ends every host still running, whatever this test's outcome, within one bound for all.
    const auto endAll = qScopeGuard([&] {
        QFile(endFile).open(QIODevice::WriteOnly);
        for (int round = 0; round < kRounds; ++round)
            QFile(releaseFile(round)).open(QIODevice::WriteOnly);
        const auto running = [&] {
            for (auto *hosts : {&roundHosts, &openHosts}) {
                for (auto &host : *hosts) {
                    if (host->process && host->process->state() != QProcess::NotRunning)
                        return true;
                }
            }
            return false;
        };
        // Whoever is still running then is ended.
        (void)QTest::qWaitFor([&] { return !running(); }, kStepMs);
        for (auto *hosts : {&roundHosts, &openHosts}) {
            for (auto &host : *hosts) {
                if (host->process && host->process->state() != QProcess::NotRunning) {
                    host->process->kill();
                    host->process->waitForFinished(kStepMs);
                }
            }
        }
    });

    int firstRequest = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (round == kReleaseRound) {
            m_host.setRoute(kDbPath, releasedDb);
            m_host.setRoute(kFeedPath, m_feedAfter);
        }
        roundHosts.clear();
        for (int application = 0; application < 2; ++application) {
            for (const QString &style : kStyles) {
                for (int i = 0; i < kHostsPerKind; ++i) {
                    auto host = std::make_unique<FleetHost>();
                    host->application = application;
                    host->style = style;
                    host->round = round;
                    host->asksAfterInstall = round == kReleaseRound && i == 0;
                    roundHosts.push_back(std::move(host));
                }
            }
        }
        if (round == 0) {
            // A window of each application folder that stays open through the update.
            for (int application = 0; application < 2; ++application) {
                auto host = std::make_unique<FleetHost>();
                host->application = application;
                host->style = kStyles[application];
                host->staysOpen = true;
                openHosts.push_back(std::move(host));
            }
            for (auto &host : openHosts)
                startHost(*host, endFile);
        }
        for (auto &host : roundHosts)
            startHost(*host, releaseFile(round));
        const int started = int(roundHosts.size()) + (round == 0 ? int(openHosts.size()) : 0);

        // All of the round have answered and asked the feed; the release round has installed the
        // released database (its late askers wait for it).
        const auto answered = [](const std::vector<std::unique_ptr<FleetHost>> &hosts) {
            return std::all_of(hosts.begin(), hosts.end(),
                               [](const auto &host) { return host->answers.size() >= host->models().size(); });
        };
        const auto feedRequestsSince = [&](int first) {
            const QList<TestUpdateHost::Request> requests = m_host.requests();
            int count = 0;
            for (int i = first; i < requests.size(); ++i)
                count += requests[i].target == kFeedPath.toUtf8();
            return count;
        };
        // Each wait reports at once, with every host's state (QTRY_* would wait twice as long again
        // before it says anything).
        const auto state = [&](const QString &awaited) {
            return QStringLiteral("round %1: %2; %3 of %4 feed requests so far\n")
                           .arg(round)
                           .arg(awaited)
                           .arg(feedRequestsSince(firstRequest))
                           .arg(started)
                    + hostStates(roundHosts) + hostStates(openHosts);
        };
        QVERIFY2(QTest::qWaitFor([&] { return answered(roundHosts) && answered(openHosts); }, kStepMs),
                 qPrintable(state(QStringLiteral("not every host answered"))));
        QVERIFY2(QTest::qWaitFor([&] { return feedRequestsSince(firstRequest) >= started; }, kStepMs),
                 qPrintable(state(QStringLiteral("not every host asked the feed"))));
        if (round >= kReleaseRound) {
            QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(installedDbPath()); }, kStepMs),
                     qPrintable(state(QStringLiteral("the released database was not installed"))));
        }
        QVERIFY2(feedRequestsSince(firstRequest) == started,
                 qPrintable(state(QStringLiteral("too many feed requests"))));

        // While they all live: the answers of this round and of the hosts that stay open.
        for (auto *hosts : {&roundHosts, &openHosts}) {
            for (auto &host : *hosts) {
                QVERIFY2(host->process->state() == QProcess::Running, qPrintable(host->label()));
                checkAnswers(*host);
                if (QTest::currentTestFailed())
                    return;
            }
        }

        checkFeedRequests(round, firstRequest);
        if (QTest::currentTestFailed())
            return;
        firstRequest = m_host.requests().size();

        QVERIFY(QFile(releaseFile(round)).open(QIODevice::WriteOnly));
        for (auto &host : roundHosts) {
            QVERIFY2(host->process->waitForFinished(kStepMs), qPrintable(host->label()));
            host->errorOutput += host->process->readAllStandardError();
            const QString errors = QString::fromUtf8(host->errorOutput);
            QVERIFY2(host->process->exitStatus() == QProcess::NormalExit && host->process->exitCode() == 0,
                     qPrintable(host->label() + QLatin1Char('\n') + errors));
            QVERIFY2(!errors.contains(QLatin1String("iconlib.warning: ")),
                     qPrintable(host->label() + QLatin1Char('\n') + errors));
            m_figures.answers += host->answers.size();
        }
    }

    QVERIFY(QFile(endFile).open(QIODevice::WriteOnly));
    for (auto &host : openHosts) {
        QVERIFY2(host->process->waitForFinished(kStepMs), qPrintable(host->label()));
        QCOMPARE(host->process->exitCode(), 0);
        m_figures.answers += host->answers.size();
    }

    int transfers = 0;
    for (const auto &request : m_host.requests())
        transfers += request.target == kDbPath.toUtf8();
    const QStringList damaged = planted.damaged();
    qInfo("fleet: %d hosts, %d answers, %d answer checks while their hosts lived; %d transfer(s) of the "
          "released database into the one download folder; %d feed requests, %d with If-None-Match, %d answered "
          "304; after the release round %d of %d answered 304; %d host file(s) touched",
          m_figures.hosts, m_figures.answers, m_figures.answerChecks, transfers, m_figures.feedRequests,
          m_figures.conditionalFeedRequests, m_figures.feedNotModified, m_figures.feedNotModifiedAfterRelease,
          m_figures.feedRequestsAfterRelease, int(damaged.size()));
    QCOMPARE(transfers, 1);
    QVERIFY(m_figures.feedRequestsAfterRelease > 0);
    QCOMPARE(m_figures.feedNotModifiedAfterRelease, m_figures.feedRequestsAfterRelease);
    QCOMPARE(damaged, QStringList());
    QFile installed(installedDbPath());
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), m_releasedDb);
}

// Host B's check reads the feed only after host A, on the same download folder, has transferred,
// installed and remembered the same offer and ended: B finds no transfer running, yet transfers
// nothing, since the offer was judged after B read the record at its start.
void FleetTest::checkAfterAnotherProcessInstalledTheOffer()
{
    const QString feedPath = QStringLiteral("/late/SoftwareReleaseS.xml");
    const QString dbPath = QStringLiteral("/late/db/") + FixtureNames::downloadedDb();
    AppFolder folder;
    QTemporaryDir gate;
    HeldFeed held;
    QVERIFY(folder.isValid() && gate.isValid() && held.listen());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), database(5, kShippedShapes[0], false)));
    const QByteArray feed = feedText(7, 2, m_host.url(dbPath));
    m_host.setRoute(feedPath, TestUpdateHost::Answer::bytes(feed));
    m_host.setRoute(dbPath, TestUpdateHost::Answer::bytes(m_releasedDb));
    m_host.clearRequests();
    const QString release = gate.filePath(QStringLiteral("release"));

    QProcess hostB;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.dataHome());
    // The worker's trace tells when its check has decided.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("iconlib.debug=true"));
    hostB.setProcessEnvironment(environment);
    hostB.setProcessChannelMode(QProcess::MergedChannels);
    const auto endB = qScopeGuard([&] {
        QFile(release).open(QIODevice::WriteOnly);
        if (!hostB.waitForFinished(kStepMs))
            hostB.kill();
    });
    hostB.start(AppFolder::iconhostPath(),
                {QStringLiteral("--library"), AppFolder::libraryPath(), QStringLiteral("--app"), folder.appDir(),
                 QStringLiteral("--download"), folder.downloadDir(), QStringLiteral("--feed"), held.url(),
                 QStringLiteral("--wait-after"), release, QStringLiteral("--wait-ms"), QString::number(kHostWaitMs),
                 kKnownModel});
    QVERIFY2(QTest::qWaitFor([&] { return held.heldRequests() == 1; }, kStepMs),
             qPrintable(QStringLiteral("host B did not ask the feed:\n") + QString::fromUtf8(hostB.readAll())));

    const IconHostRun hostA = IconHostRun::run(
            folder,
            {QStringLiteral("--feed"), m_host.url(feedPath), QStringLiteral("--wait-after"), folder.downloadedDbPath(),
             QStringLiteral("--wait-ms"), QString::number(kHostWaitMs), kKnownModel});
    QVERIFY2(hostA.finished && hostA.exitCode == 0, qPrintable(hostA.errorOutput));
    QCOMPARE(m_host.requests().size(), 2);

    held.answer(feed);
    QByteArray trace;
    const QByteArray settled = "UpdateIconDb::downloadOnlineDb already transferred by another";
    const QByteArray transferred = "UpdateIconDb::downloadFinished";
    QVERIFY2(QTest::qWaitFor(
                     [&] {
                         trace += hostB.readAll();
                         return trace.contains(settled) || trace.contains(transferred);
                     },
                     kStepMs),
             qPrintable(QStringLiteral("host B's check did not decide:\n") + QString::fromUtf8(trace)));
    int transfers = 0;
    for (const auto &request : m_host.requests())
        transfers += request.target == dbPath.toUtf8();
    QCOMPARE(transfers, 1);
}

QTEST_GUILESS_MAIN(FleetTest)
#include "tst_fleet.moc"

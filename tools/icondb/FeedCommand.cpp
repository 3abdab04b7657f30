// SPDX-License-Identifier: MIT
#include "FeedCommand.h"

#include "CheckedSaveFile.h"
#include "CommandLine.h"
#include "DatabaseAddress.h"
#include "FileSha256.h"
#include "IconDbValidator.h"
#include "IconDbVersions.h"
#include "OfferFetch.h"
#include "ReleaseFeedWalk.h"
#include "ToolOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Writes a release feed for an icon database, or compares an existing feed with one.
// FeedCommand::run() checks the options and hands over to writeFeed() or checkFeed(). Both load
// the database through readDatabase() into an Offer, the common form in which versions and digest
// are written and compared. Writing puts that Offer into XML; checking fills a second Offer from
// the feed with readFeed(), and a third from the download in checkOnline(). Checks collect their
// problems in a list, and a non-empty list makes the exit code 1.
constexpr int kDefaultTimeoutS = 60;
constexpr int kMaxTimeoutS = 3600;

// What a feed offers, or a database holds.
struct Offer
{
    IconDbVersions versions;
    QByteArray sha256;
};

// Prints the reason itself on failure, so callers just return 1. The file is validated before its
// versions and digest are read, and *offer may be half filled when this returns false.
bool readDatabase(const QString &path, Offer *offer)
{
    QString error;
    if (!IconDbValidator::isIconDatabase(path, &error)) {
        ToolOutput::error(QStringLiteral("%1: %2").arg(path, error));
        return false;
    }
    offer->versions = IconDbVersions::readFile(path);
    offer->sha256 = FileSha256::ofFile(path, &error);
    if (offer->sha256.isEmpty()) {
        ToolOutput::error(error);
        return false;
    }
    return true;
}

// Builds the whole feed in memory, so writeFeed() can send the same bytes to standard output or to
// a file. The offer sits in <software>, nested in <platform>, <product> and <releases>.
QByteArray feedFor(const Offer &offer, const QString &url)
{
    QByteArray feed;
    QXmlStreamWriter writer(&feed);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("releases"));
    writer.writeStartElement(QStringLiteral("product"));
    writer.writeTextElement(QStringLiteral("applicationName"), ReleaseFeedWalk::kApplicationName);
    writer.writeStartElement(QStringLiteral("platform"));
    writer.writeStartElement(QStringLiteral("software"));
    writer.writeTextElement(QStringLiteral("version"), QString::number(offer.versions.version));
    writer.writeTextElement(QStringLiteral("styleVersion"), QString::number(offer.versions.styleVersion));
    writer.writeTextElement(QStringLiteral("downloadURL"), url);
    writer.writeTextElement(QStringLiteral("sha256"), QString::fromLatin1(offer.sha256));
    // Closes the four elements still open, software, platform, product and releases, so they need
    // no end calls of their own.
    writer.writeEndDocument();
    return feed;
}

// The scheme the feed itself is served over, as given by --feed-scheme; false after a usage error.
bool readFeedScheme(const CommandLine &commandLine, const QCommandLineOption &option, QString *scheme)
{
    *scheme = commandLine.parser().value(option);
    // The comparison is case-sensitive: "HTTPS" is a usage error.
    if (*scheme == QLatin1String("https") || *scheme == QLatin1String("http") || *scheme == QLatin1String("file"))
        return true;
    commandLine.usageError(QStringLiteral("--feed-scheme must be https, http or file, not '%1'").arg(*scheme));
    return false;
}

int writeFeed(const QString &db, const QString &url, const QString &feedScheme, const QString &output)
{
    // The address is judged before the database is opened, so a refused address gives exit code 2
    // even when the database is unreadable too.
    const QString problem = DatabaseAddress::problem(url, feedScheme);
    if (!problem.isEmpty()) {
        ToolOutput::error(
                QStringLiteral("the library refuses the address \"%1\": %2; no feed written").arg(url, problem));
        return 2;
    }
    Offer offer;
    if (!readDatabase(db, &offer))
        return 1;
    const QByteArray feed = feedFor(offer, url);
    // No -o option gives an empty string here, which selects standard output.
    if (output.isEmpty()) {
        ToolOutput::print(QString::fromUtf8(feed));
        return 0;
    }
    QString error;
    if (!CheckedSaveFile::write(output, feed, &error)) {
        ToolOutput::error(QStringLiteral("cannot write %1: %2").arg(output, error));
        return 1;
    }
    return 0;
}

// The feed read as the library reads it; false, with the problems, when it offers nothing.
bool readFeed(const QString &path, Offer *offer, QString *url, QStringList *problems)
{
    // The caller passes an empty problems list, since the return value is simply whether the list
    // is still empty. At most one problem is added here, the first that applies.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problems << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QXmlStreamReader reader(file.readAll());
    ReleaseFeedWalk::Handlers handlers;
    // The last non-empty value counts, as in the library.
    const auto store = [](int *value) {
        // An empty element leaves the earlier value in place, while text that is not a decimal
        // number stores 0, the result of a failed toInt(). The lambda keeps the pointer, so *offer
        // must outlive the walk.
        return [value](const QString &text) {
            if (!text.isEmpty())
                *value = text.toInt(nullptr, 10);
        };
    };
    handlers.version = store(&offer->versions.version);
    handlers.styleVersion = store(&offer->versions.styleVersion);
    // The address is taken from the walk's result below, so there is nothing to store here.
    handlers.downloadUrl = [](const QString &) {};
    const ReleaseFeedWalk::Result result = ReleaseFeedWalk::walk(&reader, handlers);
    // Reads whatever the walk left over, so that a syntax error after the entry is also noticed.
    // hasError() is tested first below because broken XML can itself be the cause of a missing
    // entry.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        *problems << QStringLiteral("%1 is not understood: %2 (line %3, column %4)")
                             .arg(path, reader.errorString())
                             .arg(reader.lineNumber())
                             .arg(reader.columnNumber());
    else if (!result.found)
        *problems << QStringLiteral("%1 has no entry for %2").arg(path, ReleaseFeedWalk::kApplicationName);
    else if (!result.hasOffer || result.url.isEmpty())
        *problems << QStringLiteral("%1 names no <downloadURL>").arg(path);
    // Lower case makes the later byte comparison ignore how the feed spells its hex digits: "AB12"
    // becomes "ab12". A feed without a digest yields an empty array, which disagreements() reports
    // separately.
    offer->sha256 = result.sha256.toLatin1().toLower();
    *url = result.url;
    return problems->isEmpty();
}

// The disagreements between what a feed offers and what a file holds.
QStringList disagreements(const Offer &offered, const Offer &file, const QString &fileName)
{
    // Versions and digest are judged independently, so the result has zero, one or two lines. A
    // missing digest counts as a disagreement even when the versions match.
    QStringList problems;
    if (offered.versions != file.versions)
        problems << QStringLiteral("the feed announces %1, %2 holds %3")
                            .arg(offered.versions.describe(), fileName, file.versions.describe());
    if (offered.sha256.isEmpty())
        problems << QStringLiteral("the feed gives no <sha256>; the sha256 of %1 is %2")
                            .arg(fileName, QString::fromLatin1(file.sha256));
    else if (offered.sha256 != file.sha256)
        problems << QStringLiteral("the feed's sha256 %1 is not the sha256 of %2, %3")
                            .arg(QString::fromLatin1(offered.sha256), fileName, QString::fromLatin1(file.sha256));
    return problems;
}

// What the address serves, fetched as the library would, against the local file.
QStringList checkOnline(const QString &url, const QString &db, const Offer &offered, int timeoutMs)
{
    // The folder and the download in it are removed when this object goes out of scope, on every
    // return below.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {QStringLiteral("no temporary folder for the download: %1").arg(folder.errorString())};
    const QString served = folder.filePath(QStringLiteral("served.db"));
    QString failure;
    if (!OfferFetch::fetch(url, served, timeoutMs, &failure))
        return {QStringLiteral("%1 cannot be fetched: %2").arg(url, failure)};
    // Sizes are compared before the download is validated, so a truncated file is reported with
    // both byte counts as well as with the validator's message.
    const qint64 servedSize = QFileInfo(served).size();
    const qint64 localSize = QFileInfo(db).size();
    QStringList problems;
    if (servedSize != localSize)
        problems << QStringLiteral("%1 serves %2 bytes, %3 has %4").arg(url).arg(servedSize).arg(db).arg(localSize);
    Offer online;
    QString error;
    if (!IconDbValidator::isIconDatabase(served, &error))
        return problems << QStringLiteral("%1 serves no icon database: %2").arg(url, error);
    online.versions = IconDbVersions::readFile(served);
    online.sha256 = FileSha256::ofFile(served, &error);
    // The download is compared with the feed, not with the local file. checkFeed() has already
    // compared the feed with that file, so if neither comparison finds a problem, all three have
    // the same versions and digest.
    return problems + disagreements(offered, online, QStringLiteral("what %1 serves").arg(url));
}

// An onlineTimeoutMs of 0 means that nothing is fetched. The database is read first, and when that
// fails the feed is not looked at.
int checkFeed(const QString &feedPath, const QString &db, const QString &feedScheme, int onlineTimeoutMs)
{
    Offer file;
    if (!readDatabase(db, &file))
        return 1;
    Offer offered;
    QString url;
    QStringList problems;
    // When the feed offers nothing, its numbers mean nothing either, so the comparisons are
    // skipped and the reading problem is printed alone.
    if (readFeed(feedPath, &offered, &url, &problems)) {
        ToolOutput::print(QStringLiteral("%1 names %2\n").arg(feedPath, url));
        const QString refused = DatabaseAddress::problem(url, feedScheme);
        if (!refused.isEmpty())
            problems << QStringLiteral("the library refuses the address: %1").arg(refused);
        problems << disagreements(offered, file, db);
        // An address the library refuses is not fetched. Wrong versions or a wrong digest do not
        // prevent the fetch, so one run can report both local and online disagreements.
        if (refused.isEmpty() && onlineTimeoutMs > 0)
            problems << checkOnline(url, db, offered, onlineTimeoutMs);
    }
    for (const QString &problem : problems)
        ToolOutput::print(problem + QLatin1Char('\n'));
    if (!problems.isEmpty())
        return 1;
    ToolOutput::print(QStringLiteral("%1 offers %2%3: %4, sha256 %5\n")
                              .arg(feedPath, onlineTimeoutMs > 0 ? QStringLiteral("what it serves, ") : QString(), db,
                                   file.versions.describe(), QString::fromLatin1(file.sha256)));
    return 0;
}

}

int FeedCommand::run(const QStringList &arguments)
{
    CommandLine commandLine(
            QStringLiteral("feed DB URL [--feed-scheme SCHEME] [-o FEED]\n"
                           "   or: icondb feed --check FEED DB [--feed-scheme SCHEME] [--online [--timeout S]]"),
            QStringLiteral("Writes the release feed that offers DB at URL: its version, style version and SHA-256\n"
                           "digest read from the file (to FEED, else standard output). URL must be an address the\n"
                           "library accepts from a feed served over SCHEME: https with a host; http or file only\n"
                           "when the feed itself is served that way. Otherwise nothing is written and the exit\n"
                           "code is 2. With --check, reads FEED as the library does, prints the address it names\n"
                           "and exits with 1, naming each disagreement, unless the address is accepted and the\n"
                           "feed offers DB's numbers and digest; with --online also unless the address serves\n"
                           "exactly DB (size, sha256, versions), fetched as the library fetches it."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the feed to this file."), QStringLiteral("FEED"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Check FEED against DB."));
    const QCommandLineOption feedScheme(QStringLiteral("feed-scheme"),
                                        QStringLiteral("How the feed itself is served: https (default), http or "
                                                       "file."),
                                        QStringLiteral("SCHEME"), QStringLiteral("https"));
    const QCommandLineOption online(QStringLiteral("online"),
                                    QStringLiteral("With --check: fetch the address and compare it with DB."));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("With --online: seconds without data before the fetch gives up\n"
                                                    "(default %1); it may take %2 times that in all.")
                                             .arg(kDefaultTimeoutS)
                                             .arg(OfferFetch::kWholeFetchStalls),
                                     QStringLiteral("S"), QString::number(kDefaultTimeoutS));
    // The options must be registered before parse(), which would otherwise reject them as unknown.
    commandLine.addOptions({output, check, feedScheme, online, timeout});
    int exitCode = 0;
    // Both forms take two positional arguments, because --check is a flag without a value: in
    // "feed --check FEED DB" both names are positional.
    if (!commandLine.parse(arguments, 2, QStringLiteral("feed needs DB and URL, or --check FEED DB"), &exitCode))
        return exitCode;
    const QCommandLineParser &parser = commandLine.parser();
    const QStringList values = commandLine.values();
    QString scheme;
    if (!readFeedScheme(commandLine, feedScheme, &scheme))
        return 2;
    if (parser.isSet(check) && parser.isSet(output)) {
        commandLine.usageError(QStringLiteral("feed --check writes no feed; -o does not go with it"));
        return 2;
    }
    // isSet() ignores default values, so the built-in default of --timeout does not trigger this
    // error.
    if (!parser.isSet(check) && (parser.isSet(online) || parser.isSet(timeout))) {
        commandLine.usageError(QStringLiteral("--online and --timeout go only with --check"));
        return 2;
    }
    bool ok = false;
    // Without --timeout this parses the default, 60. Text such as "1.5" or "abc" clears ok and
    // ends in the usage error.
    const int timeoutS = parser.value(timeout).toInt(&ok);
    if (!ok || timeoutS < 1 || timeoutS > kMaxTimeoutS) {
        commandLine.usageError(
                QStringLiteral("--timeout needs a whole number of seconds from 1 to %1").arg(kMaxTimeoutS));
        return 2;
    }
    // The meaning of the two values depends on the form: DB then URL when writing, FEED then DB
    // when checking.
    if (!parser.isSet(check))
        return writeFeed(values.at(0), values.at(1), scheme, parser.value(output));
    // Converts to milliseconds, at most 3600 * 1000 = 3600000, which fits an int. As the lower
    // limit is 1 second, 0 stays free to mean offline.
    return checkFeed(values.at(0), values.at(1), scheme, parser.isSet(online) ? timeoutS * 1000 : 0);
}

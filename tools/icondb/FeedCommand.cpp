// SPDX-License-Identifier: MIT
#include "FeedCommand.h"

#include "CheckedSaveFile.h"
#include "CommandLine.h"
#include "FileSha256.h"
#include "IconDbValidator.h"
#include "IconDbVersions.h"
#include "ReleaseFeedWalk.h"
#include "ToolOutput.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// What a feed offers, or a database holds.
struct Offer
{
    IconDbVersions versions;
    // The digest as text. checkFeed() compares it byte for byte, so readFeed() puts the feed's
    // digest into lower case first.
    QByteArray sha256;
};

// Fills offer from the file and prints the reason on failure, so callers just return 1. The file
// is confirmed to be an icon database before its numbers and digest are read.
bool readDatabase(const QString &path, Offer *offer)
{
    QString error;
    if (!IconDbValidator::isIconDatabase(path, &error)) {
        ToolOutput::error(QStringLiteral("%1: %2").arg(path, error));
        return false;
    }
    offer->versions = IconDbVersions::readFile(path);
    offer->sha256 = FileSha256::ofFile(path, &error);
    // An empty digest is the sign that the file could not be hashed.
    if (offer->sha256.isEmpty()) {
        ToolOutput::error(error);
        return false;
    }
    return true;
}

// Nests the elements as releases, product, platform, software; the application name sits in the
// product, the numbers, address and digest in the software element. The writer escapes the text,
// so "&" in a URL becomes "&amp;".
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
    // Closes every element still open, from software out to releases, which is why there are no
    // single end calls.
    writer.writeEndDocument();
    return feed;
}

int writeFeed(const QString &db, const QString &url, const QString &output)
{
    Offer offer;
    if (!readDatabase(db, &offer))
        return 1;
    const QByteArray feed = feedFor(offer, url);
    // No -o option, or an empty value for it, sends the feed to standard output.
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
bool readFeed(const QString &path, Offer *offer, QStringList *problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problems << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QXmlStreamReader reader(file.readAll());
    ReleaseFeedWalk::Handlers handlers;
    // The last non-empty value counts, as in the library.
    const auto store = [](int *value) {
        // Each handler keeps a pointer into offer, so offer must outlive the walk. An empty
        // element leaves the earlier value alone, while text that is no number stores 0, as
        // toInt() returns on failure. Base 10 makes "010" ten, not eight.
        return [value](const QString &text) {
            if (!text.isEmpty())
                *value = text.toInt(nullptr, 10);
        };
    };
    handlers.version = store(&offer->versions.version);
    handlers.styleVersion = store(&offer->versions.styleVersion);
    // The address itself is not compared with anything; whether the feed names one is taken from
    // result.hasOffer below.
    handlers.downloadUrl = [](const QString &) {};
    const ReleaseFeedWalk::Result result = ReleaseFeedWalk::walk(&reader, handlers);
    // Reads on to the end of the document after the walk, so that broken XML behind the wanted
    // entry is reported too.
    while (!reader.atEnd())
        reader.readNext();
    // A parse error goes first because it can be the very reason that no entry or address was
    // found. Only one of the three problems is reported.
    if (reader.hasError())
        *problems << QStringLiteral("%1 is not understood: %2 (line %3, column %4)")
                             .arg(path, reader.errorString())
                             .arg(reader.lineNumber())
                             .arg(reader.columnNumber());
    else if (!result.found)
        *problems << QStringLiteral("%1 has no entry for %2").arg(path, ReleaseFeedWalk::kApplicationName);
    else if (!result.hasOffer)
        *problems << QStringLiteral("%1 names no <downloadURL>").arg(path);
    offer->sha256 = result.sha256.toLatin1().toLower();
    // Tells success by the list alone, so the caller has to pass it in empty.
    return problems->isEmpty();
}

int checkFeed(const QString &feedPath, const QString &db)
{
    // The database is read first; when that fails, the feed is not opened.
    Offer file;
    if (!readDatabase(db, &file))
        return 1;
    Offer offered;
    QStringList problems;
    // A feed that offers nothing skips the comparisons, and the problem readFeed() noted is what
    // gets printed. Otherwise numbers and digest are compared independently, so one run can name
    // both disagreements.
    if (readFeed(feedPath, &offered, &problems)) {
        if (offered.versions != file.versions)
            problems << QStringLiteral("the feed announces %1, the file holds %2")
                                .arg(offered.versions.describe(), file.versions.describe());
        // An absent digest gets its own message with the file's digest, which can be copied into
        // the feed.
        if (offered.sha256.isEmpty())
            problems << QStringLiteral("the feed gives no <sha256>; the file's is %1")
                                .arg(QString::fromLatin1(file.sha256));
        else if (offered.sha256 != file.sha256)
            problems << QStringLiteral("the feed's sha256 %1 is not the file's %2")
                                .arg(QString::fromLatin1(offered.sha256), QString::fromLatin1(file.sha256));
    }
    // Disagreements are the result of the check and go out through print(), unlike a failure to
    // read the database, which goes through error().
    for (const QString &problem : problems)
        ToolOutput::print(problem + QLatin1Char('\n'));
    if (!problems.isEmpty())
        return 1;
    ToolOutput::print(QStringLiteral("%1 offers %2: %3, sha256 %4\n")
                              .arg(feedPath, db, file.versions.describe(), QString::fromLatin1(file.sha256)));
    return 0;
}

}

int FeedCommand::run(const QStringList &arguments)
{
    CommandLine commandLine(
            QStringLiteral("feed DB URL [-o FEED]\n   or: icondb feed --check FEED DB"),
            QStringLiteral("Writes the release feed that offers DB at URL: its version, style version and SHA-256\n"
                           "digest read from the file (to FEED, else standard output). With --check, reads FEED as\n"
                           "the library does and exits with 1, naming each disagreement, unless it offers DB's\n"
                           "numbers and digest."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the feed to this file."), QStringLiteral("FEED"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Check FEED against DB."));
    commandLine.addOptions({output, check});
    int exitCode = 0;
    // Both forms take two arguments, so one count serves for both.
    if (!commandLine.parse(arguments, 2, QStringLiteral("feed needs DB and URL, or --check FEED DB"), &exitCode))
        return exitCode;
    const QCommandLineParser &parser = commandLine.parser();
    const QStringList values = commandLine.values();
    // Checked before any file is touched. The parser accepts both options together, so the
    // conflict has to be caught here.
    if (parser.isSet(check) && parser.isSet(output)) {
        ToolOutput::usageError(QStringLiteral("feed --check writes no feed; -o does not go with it"));
        return 2;
    }
    // The database is the second argument with --check and the first without it.
    return parser.isSet(check) ? checkFeed(values.at(0), values.at(1))
                               : writeFeed(values.at(0), values.at(1), parser.value(output));
}

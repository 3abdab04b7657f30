// SPDX-License-Identifier: MIT
#include "UpdateIconDb.h"

#include "CheckUpdateWorker.h"
#include "DatabaseAddress.h"
#include "FeedAddress.h"
#include "FileSha256.h"
#include "HttpRequestOptions.h"
#include "IconLibLog.h"
#include "ReleaseFeedWalk.h"
#include "ReplyFailure.h"
#include "RetryAfter.h"
#include "UpdateRequestRules.h"

#include <QDebug>
#include <QNetworkReply>
#include <QUrl>
#include <QXmlStreamReader>

namespace {
// A feed that is not well-formed XML as a whole is not used at all.
bool isWellFormed(const QByteArray &body)
{
    // The check uses a reader of its own and runs it to the end, so the caller's reader still
    // stands at the start of the feed for the walk.
    QXmlStreamReader check(body);
    while (!check.atEnd())
        check.readNext();
    if (!check.hasError())
        return true;
    qCWarning(lcIconLib).noquote() << QStringLiteral("release feed is not well-formed XML: %1 (line %2, column %3)")
                                              .arg(check.errorString())
                                              .arg(check.lineNumber())
                                              .arg(check.columnNumber());
    return false;
}
}

void UpdateIconDb::checkUpdate()
{
    if (isAskedToWait())
        return;
    QXmlStreamReader reader;
    int httpStatus = 0;
    const int result = fetchOnlineDbInfo(&reader, &httpStatus);
    if (result != 0) {
        qCDebug(lcIconLib) << "UpdateIconDb::checkUpdate"
                           << "networkStatus: " << static_cast<QNetworkReply::NetworkError>(result);
        return;
    }
    if (httpStatus == 304) {
        qCDebug(lcIconLib) << "UpdateIconDb::checkUpdate"
                           << "feed not modified";
        settleFeed();
        return;
    }
    parseOnlineDbInfo(&reader);
    // A well-formed feed can still break off the walk (an element where only text may stand). The
    // reader is fed in one piece, so its end of data is no error: a feed not read at all ends so.
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        qCWarning(lcIconLib).noquote()
                << QStringLiteral("release feed not understood: %1 (line %2, column %3); nothing is downloaded: "
                                  "<applicationName>, <version>, <styleVersion>, <downloadURL> and <sha256> hold "
                                  "text only")
                           .arg(reader.errorString())
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber());
}

int UpdateIconDb::fetchOnlineDbInfo(QXmlStreamReader *reader, int *httpStatus)
{
    const FeedAddress address = FeedAddress::choose(m_updateUrl, m_updateHostType);
    HttpRequestOptions options(address.url, QStringLiteral("GET"), address.isHttps);
    options.setUserAgent(QString::fromLatin1(kUpdateUserAgent));
    options.setTimeout(m_feedTimeoutMs);
    options.stallTimeoutMs = m_stallMs;
    options.maxRedirects = kUpdateMaxRedirects;
    options.maxResponseBytes = kFeedLimitBytes;
    const UpdateRecord given = record();
    // Validators belong to the address they were answered for.
    if (const UpdateRecord::Feed *known = given.feed(address.url)) {
        if (!known->validators.etag.isEmpty())
            options.headers.insert(QStringLiteral("If-None-Match"), QString::fromLatin1(known->validators.etag));
        if (!known->validators.lastModified.isEmpty())
            options.headers.insert(QStringLiteral("If-Modified-Since"),
                                   QString::fromLatin1(known->validators.lastModified));
    }

    auto *worker = new CheckUpdateWorker(nullptr);
    const int result = worker->sendRequest(options);
    *httpStatus = worker->m_httpStatus;
    if (result == 0 && *httpStatus != 304) {
        m_feedScheme = QUrl(worker->m_replyUrl).scheme();
        keepFeedValidators({worker->m_etag, worker->m_lastModified});
        if (isWellFormed(worker->m_responseData))
            reader->addData(worker->m_responseData);
    } else if (result != 0 && result != QNetworkReply::OperationCanceledError) {
        // A cancelled request is the teardown's doing, not a failure of the feed.
        qCWarning(lcIconLib).noquote() << "release feed could not be fetched from" << address.url + QLatin1Char(':')
                                       << ReplyFailure::describe(static_cast<QNetworkReply::NetworkError>(result),
                                                                 worker->m_errorString, worker->m_sslErrors);
        if (*httpStatus == 429 || *httpStatus == 503)
            keepRetryAfter(worker->m_retryAfter);
    }
    worker->deleteLater();
    return result;
}

void UpdateIconDb::keepFeedValidators(const UpdateRecord::Validators &validators)
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    m_record.setFeedValidators(m_feedUrl, validators);
}

// A server that is busy or rate-limits names a time; until then no check asks it, in any process
// that shares the record.
bool UpdateIconDb::isAskedToWait() const
{
    const UpdateRecord::Feed *known = m_givenRecord.feed(m_feedUrl);
    if (!known || !RetryAfter::holds(known->retryAfter, QDateTime::currentDateTimeUtc()))
        return false;
    qCDebug(lcIconLib).noquote() << "UpdateIconDb::checkUpdate not asking" << m_feedUrl << "before"
                                 << known->retryAfter.toString(Qt::ISODate);
    return true;
}

void UpdateIconDb::keepRetryAfter(const QByteArray &header)
{
    const QDateTime until = RetryAfter::until(header, QDateTime::currentDateTimeUtc());
    if (!until.isValid())
        return;
    qCWarning(lcIconLib).noquote() << "the update server asks not to be asked again before"
                                   << until.toString(Qt::ISODate) + QStringLiteral(": the feed") << m_feedUrl
                                   << "is not asked until then";
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    m_retryAfter = until;
    m_record.setRetryAfter(m_feedUrl, until);
}

void UpdateIconDb::parseOnlineDbInfo(QXmlStreamReader *reader)
{
    ReleaseFeedWalk::Handlers handlers;
    handlers.version = [this](const QString &text) { storeVersion(text, &m_onlineDbVersion, "onlineDbVersion:"); };
    handlers.styleVersion = [this](const QString &text) {
        storeVersion(text, &m_onlineDbStyleVersion, "onlineDbStyleVersion:");
    };
    handlers.downloadUrl = [](const QString &url) {
        qCDebug(lcIconLib) << "UpdateIconDb::parseOnlineDbInfo"
                           << "downloadUrl:" << url;
    };
    const ReleaseFeedWalk::Result result = ReleaseFeedWalk::walk(reader, handlers);
    if (result.hasOffer && !result.hasVersion)
        warnNoVersion(result);
    if (result.hasOffer)
        startAnnouncedDownload(result.url, result.sha256);
    else if (!result.found && !reader->hasError())
        warnNoEntry(result.otherNames);
}

// A publisher's mistake that would otherwise pass without a word: the feed is fine, but not for us.
void UpdateIconDb::warnNoEntry(const QStringList &otherNames)
{
    const QString named = otherNames.isEmpty()
            ? QStringLiteral("it has no <applicationName>")
            : QStringLiteral("it names only %1").arg(otherNames.join(QStringLiteral(", ")));
    // Both values go into one arg() call, which fills the places in a single pass: a "%1" inside a
    // name taken from the feed stays plain text.
    qCWarning(lcIconLib).noquote() << QStringLiteral("the release feed has no entry for %1 (%2); add an "
                                                     "<applicationName>%1</applicationName> block")
                                              .arg(ReleaseFeedWalk::kApplicationName, named);
}

// Without a version the offer can never be newer: the update would silently never happen.
void UpdateIconDb::warnNoVersion(const ReleaseFeedWalk::Result &result)
{
    const QString others = result.otherElements.isEmpty()
            ? QStringLiteral("no other element")
            : QStringLiteral("<%1>").arg(result.otherElements.join(QStringLiteral(">, <")));
    qCWarning(lcIconLib).noquote() << QStringLiteral("the release feed's entry for %1 has no <version> element (it has "
                                                     "%2); nothing is downloaded")
                                              .arg(result.url, others);
}

void UpdateIconDb::storeVersion(const QString &text, std::atomic<int> *member, const char *label)
{
    // An empty element keeps the value stored before. Text that is not a whole decimal number,
    // such as "12a", or one too large for an int is stored as 0.
    if (text.isEmpty())
        return;
    const int value = text.toInt(nullptr, 10);
    member->store(value);
    qCDebug(lcIconLib) << "UpdateIconDb::parseOnlineDbInfo" << label << value;
}

void UpdateIconDb::startAnnouncedDownload(const QString &url, const QString &sha256)
{
    UpdateRecord::Offer offer;
    offer.url = url;
    offer.announced = {m_onlineDbVersion.load(), m_onlineDbStyleVersion.load()};
    offer.sha256 = sha256.toLatin1().toLower();
    if (!isNewerThanInstalled() || isOfferAlreadyJudged(offer)) {
        settleFeed();
        return;
    }
    if (!isAcceptedAddress(url))
        return;
    if (!sha256.isEmpty() && !FileSha256::isDigest(sha256.toLatin1())) {
        qCWarning(lcIconLib).noquote() << "database offer refused: its sha256 is not 64 hex digits:" << sha256;
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
        m_downloadUrl = url;
        m_offeredSha256 = offer.sha256;
        m_offer = offer;
    }
    m_downloadState.store(DownloadState::Downloading);
    downloadOnlineDb();
}

// The file of an offer judged at an earlier check, taken or refused, is not fetched again, whatever
// the server says; a refused one was told about then. A refused file whose server gave validators
// is asked for conditionally: a file fixed in place at the same address is judged again, an
// unchanged one costs a 304.
bool UpdateIconDb::isOfferAlreadyJudged(const UpdateRecord::Offer &offer)
{
    const UpdateRecord::Offer *judged = m_givenRecord.judged(offer);
    if (!judged)
        return false;
    if (!judged->installed() && !judged->validators.isEmpty()) {
        const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
        m_rejudged = *judged;
        return false;
    }
    qCDebug(lcIconLib).noquote() << "UpdateIconDb::parseOnlineDbInfo offer already judged:" << offer.url;
    return true;
}

bool UpdateIconDb::isNewerThanInstalled() const
{
    const IconDbVersions offered{m_onlineDbVersion.load(), m_onlineDbStyleVersion.load()};
    const bool newer = offered.isNewerThan(m_installedVersions);
    qCDebug(lcIconLib).noquote() << QStringLiteral("UpdateIconDb::parseOnlineDbInfo offered %1, installed %2: %3")
                                            .arg(offered.describe(), m_installedVersions.describe(),
                                                 newer ? QStringLiteral("download")
                                                       : QStringLiteral("not newer, no download"));
    return newer;
}

// An empty address goes on to the download, which cannot start and says so.
bool UpdateIconDb::isAcceptedAddress(const QString &url) const
{
    if (url.isEmpty())
        return true;
    const QString problem = DatabaseAddress::problem(url, m_feedScheme);
    if (problem.isEmpty())
        return true;
    qCWarning(lcIconLib).noquote() << QStringLiteral("database address refused: %1 (%2)").arg(url, problem);
    return false;
}

void UpdateIconDb::getOnlineDbVersion(int *dbVersion, int *dbStyleVersion) const
{
    *dbVersion = m_onlineDbVersion.load();
    *dbStyleVersion = m_onlineDbStyleVersion.load();
}

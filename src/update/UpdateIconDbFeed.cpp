#include "UpdateIconDb.h"

#include "CheckUpdateWorker.h"
#include "FeedAddress.h"
#include "HttpRequestOptions.h"
#include "IconLibLog.h"

#include <QDebug>
#include <QNetworkReply>
#include <QXmlStreamReader>

namespace {
const QLatin1String kApplicationName("com.torvik.deviceicon");

bool isNamed(const QXmlStreamReader *reader, const char *name)
{
    return reader->name().toString() == QLatin1String(name);
}

QString readText(QXmlStreamReader *reader)
{
    return reader->readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}
}

void UpdateIconDb::checkUpdate()
{
    QXmlStreamReader reader;
    int httpStatus = 0;
    const int result = fetchOnlineDbInfo(&reader, &httpStatus);
    if (result != 0) {
        qCDebug(lcIconLib) << "UpdateIconDb::checkUpdate" << "networkStatus: "
                 << static_cast<QNetworkReply::NetworkError>(result);
        return;
    }
    parseOnlineDbInfo(&reader);
}

int UpdateIconDb::fetchOnlineDbInfo(QXmlStreamReader *reader, int *httpStatus)
{
    const FeedAddress address = FeedAddress::choose(m_updateUrl, m_updateHostType);
    HttpRequestOptions options(address.url, QStringLiteral("GET"), address.isHttps);
    options.setUserAgent(QStringLiteral("Device Icon DB Update"));
    options.setTimeout(m_feedTimeoutMs);

    auto *worker = new CheckUpdateWorker(nullptr);
    const int result = worker->sendRequest(options);
    *httpStatus = worker->m_httpStatus;
    if (result == 0)
        reader->addData(worker->m_responseData);
    worker->deleteLater();
    return result;
}

void UpdateIconDb::parseOnlineDbInfo(QXmlStreamReader *reader)
{
    while (!reader->atEnd()) {
        reader->readNext();
        if (isNamed(reader, "applicationName") && readText(reader) == kApplicationName && readBlock(reader))
            return;
    }
}

bool UpdateIconDb::readBlock(QXmlStreamReader *reader)
{
    return readChildren(reader, "platform", &UpdateIconDb::readPlatform);
}

bool UpdateIconDb::readPlatform(QXmlStreamReader *reader)
{
    return readChildren(reader, "software", &UpdateIconDb::readSoftware);
}

// Reads the children of the current element named `name` with `read`, skipping every other child
// whole; true as soon as one read reached the download address.
bool UpdateIconDb::readChildren(QXmlStreamReader *reader, const char *name,
                                bool (UpdateIconDb::*read)(QXmlStreamReader *))
{
    while (reader->readNextStartElement()) {
        if (!isNamed(reader, name))
            reader->skipCurrentElement();
        else if ((this->*read)(reader))
            return true;
    }
    return false;
}

bool UpdateIconDb::readSoftware(QXmlStreamReader *reader)
{
    while (reader->readNextStartElement()) {
        if (isNamed(reader, "version")) {
            storeVersion(readText(reader), &m_onlineDbVersion, "onlineDbVersion:");
        } else if (isNamed(reader, "styleVersion")) {
            storeVersion(readText(reader), &m_onlineDbStyleVersion, "onlineDbStyleVersion:");
        } else if (isNamed(reader, "downloadURL")) {
            startAnnouncedDownload(readText(reader));
            return true;
        } else {
            reader->skipCurrentElement();
        }
    }
    return false;
}

void UpdateIconDb::storeVersion(const QString &text, std::atomic<int> *member, const char *label)
{
    if (text.isEmpty())
        return;
    const int value = text.toInt(nullptr, 10);
    member->store(value);
    qCDebug(lcIconLib) << "UpdateIconDb::parseOnlineDbInfo" << label << value;
}

void UpdateIconDb::startAnnouncedDownload(const QString &url)
{
    {
        const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
        m_downloadUrl = url;
    }
    qCDebug(lcIconLib) << "UpdateIconDb::parseOnlineDbInfo" << "downloadUrl:" << url;
    m_downloadState.store(Downloading);
    downloadOnlineDb();
}

void UpdateIconDb::getOnlineDbVersion(int *dbVersion, int *dbStyleVersion) const
{
    *dbVersion = m_onlineDbVersion.load();
    *dbStyleVersion = m_onlineDbStyleVersion.load();
}

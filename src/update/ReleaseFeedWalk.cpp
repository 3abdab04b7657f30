// SPDX-License-Identifier: MIT
#include "ReleaseFeedWalk.h"

#include <QXmlStreamReader>

// Searches a feed for the block of one application and takes the first offer with a download
// address from it. walk() finds the name, then readBlock(), readPlatform() and readSoftware()
// descend through the elements after it, handing values to the handlers as they are read and
// filling m_result at the end of an offer. A true result from any level ends the walk, so the
// reader may stop before the document's end.
const QLatin1String ReleaseFeedWalk::kApplicationName("com.torvik.deviceicon");

namespace {
// Enough to show a misspelt name; a hostile feed may hold thousands.
const int kMaxOtherElements = 8;

bool isNamed(const QXmlStreamReader *reader, const char *name)
{
    return reader->name().toString() == QLatin1String(name);
}

// A child element inside the text raises a reader error, which makes atEnd() true and so also
// stops the loop in walk().
QString readText(QXmlStreamReader *reader)
{
    return reader->readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}
}

ReleaseFeedWalk::ReleaseFeedWalk(QXmlStreamReader *reader, const Handlers &handlers)
    : m_reader(reader),
      m_handlers(handlers)
{
}

ReleaseFeedWalk::Result ReleaseFeedWalk::walk(QXmlStreamReader *reader, const Handlers &handlers)
{
    ReleaseFeedWalk walk(reader, handlers);
    while (!reader->atEnd()) {
        reader->readNext();
        if (!isNamed(reader, "applicationName"))
            continue;
        const QString name = readText(reader);
        if (name != kApplicationName) {
            walk.m_result.otherNames << name;
            continue;
        }
        walk.m_result.found = true;
        // readText() left the reader at the name's end tag, so readBlock() reads the siblings that
        // follow; a platform placed before the name is not seen.
        if (walk.readBlock())
            break;
    }
    return walk.m_result;
}

bool ReleaseFeedWalk::readBlock()
{
    return readChildren("platform", &ReleaseFeedWalk::readPlatform);
}

bool ReleaseFeedWalk::readPlatform()
{
    return readChildren("software", &ReleaseFeedWalk::readSoftware);
}

// Reads the children of the current element named `name` with `read`, skipping every other child
// whole; true as soon as one read ended the walk.
bool ReleaseFeedWalk::readChildren(const char *name, bool (ReleaseFeedWalk::*read)())
{
    while (m_reader->readNextStartElement()) {
        if (!isNamed(m_reader, name))
            m_reader->skipCurrentElement();
        else if ((this->*read)())
            return true;
    }
    return false;
}

bool ReleaseFeedWalk::readSoftware()
{
    QString url;
    bool hasUrl = false;
    QString sha256;
    bool hasVersion = false;
    QStringList otherElements;
    while (m_reader->readNextStartElement()) {
        if (isNamed(m_reader, "sha256")) {
            sha256 = readText(m_reader).trimmed();
        } else if (isNamed(m_reader, "version")) {
            hasVersion = true;
            m_handlers.version(readText(m_reader));
        } else if (isNamed(m_reader, "styleVersion")) {
            m_handlers.styleVersion(readText(m_reader));
        } else if (isNamed(m_reader, "downloadURL")) {
            url = readText(m_reader);
            hasUrl = true;
            // With repeated addresses the handler runs for each, while the result keeps the last.
            m_handlers.downloadUrl(url);
        } else {
            if (otherElements.size() < kMaxOtherElements)
                otherElements << m_reader->name().toString();
            m_reader->skipCurrentElement();
        }
    }
    // An error ends the walk without recording this offer, though the handlers may already have
    // had values from it.
    if (m_reader->hasError())
        return true;
    // Without an address, the walk goes on to the next software element.
    if (!hasUrl)
        return false;
    m_result.hasOffer = true;
    m_result.url = url;
    m_result.sha256 = sha256;
    m_result.hasVersion = hasVersion;
    m_result.otherElements = otherElements;
    return true;
}

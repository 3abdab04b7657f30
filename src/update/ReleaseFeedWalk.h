// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QXmlStreamReader;

// The walk through a release feed as the library reads it, shared by the update worker and the
// icondb tool: the block after an <applicationName> of this library, its <platform> elements and
// their <software> entries, in document order, up to the first entry that names a <downloadURL>.
// <version>, <styleVersion>, <downloadURL> and <sha256> count wherever they stand in an entry.
// An element where only text may stand ends the walk with the reader's error, and that entry offers
// nothing.
class ReleaseFeedWalk
{
public:
    // The application name whose block is read.
    static const QLatin1String kApplicationName;

    // Called with each element's text as it is read.
    struct Handlers
    {
        std::function<void(const QString &text)> version;
        std::function<void(const QString &text)> styleVersion;
        std::function<void(const QString &url)> downloadUrl;
    };

    struct Result
    {
        // An <applicationName> of this library was found.
        bool found = false;
        // The other application names the feed holds, in order.
        QStringList otherNames;
        // The entry that named an address, read without an error.
        bool hasOffer = false;
        QString url;
        QString sha256;
        // Whether that entry has a <version> element, and the names of its elements that the walk
        // does not read (a misspelt one among them), in order.
        bool hasVersion = false;
        QStringList otherElements;
    };

    static Result walk(QXmlStreamReader *reader, const Handlers &handlers);

private:
    explicit ReleaseFeedWalk(QXmlStreamReader *reader, const Handlers &handlers);
    bool readBlock();
    bool readPlatform();
    bool readSoftware();
    bool readChildren(const char *name, bool (ReleaseFeedWalk::*read)());

    QXmlStreamReader *m_reader;
    const Handlers &m_handlers;
    Result m_result;
};

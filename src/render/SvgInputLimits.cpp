// SPDX-License-Identifier: MIT
#include "SvgInputLimits.h"

#include <QXmlStreamReader>

namespace {

// The reader counts UTF-16 code units after the byte order mark; this is where the first units end
// in UTF-8 bytes. Each undecodable byte counts as one unit, as the reader replaces it by one.
int utf8Bytes(const QByteArray &text, qint64 units)
{
    int i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (; units > 0 && i < text.size(); --units) {
        const uchar lead = uchar(text.at(i));
        if (lead >= 0xF0 && lead < 0xF8) {
            i += 4;
            --units;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            i += 3;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            i += 2;
        } else {
            i += 1;
        }
    }
    return qMin(i, text.size());
}

// Whether the reader, at the document's start, reads UTF-8 bytes: leftovers after the root element
// are ignored only there, since only there the end of the root can be found in the bytes.
bool readsUtf8(const QByteArray &svg, const QXmlStreamReader &reader)
{
    if (svg.size() < 2 || svg.at(0) == '\0' || svg.at(1) == '\0' || svg.startsWith("\xFE\xFF")
        || svg.startsWith("\xFF\xFE"))
        return false;
    return reader.documentEncoding().isEmpty()
            || reader.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}

// Whether the token is where the document type declaration adds to the document.
bool addsContent(const QXmlStreamReader &reader)
{
    if (reader.tokenType() == QXmlStreamReader::DTD)
        return !reader.entityDeclarations().isEmpty();
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return false;
    // Held const: a loop over the returned copy itself would detach it from the reader's and copy
    // every attribute.
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.isDefault())
            return true;
    }
    return false;
}

// One reading of the bytes within the limits.
struct Reading
{
    // Well-formed and within the limits up to the end of the root element.
    bool rootComplete = false;
    // And also after it, up to the end of the bytes.
    bool whole = false;
    bool utf8 = false;
    // Where the root element ends, in the reader's units: converted to bytes only for a document with
    // leftovers, since the conversion walks the whole text.
    qint64 rootEndUnits = -1;
    // Stopped where the document type declaration adds to the document.
    bool declaredContent = false;

    // Where the root element ends in svg's bytes.
    int rootEnd(const QByteArray &svg) const { return rootEndUnits < 0 ? -1 : utf8Bytes(svg, rootEndUnits); }
    bool parseable(const QByteArray &svg) const
    {
        if (whole)
            return true;
        if (!rootComplete || !utf8)
            return false;
        const int end = rootEnd(svg);
        return end > 0 && end < svg.size();
    }
};

Reading readWithin(const QByteArray &svg, const std::function<void(const QXmlStreamReader &)> &onToken)
{
    Reading reading;
    if (svg.isEmpty() || svg.size() > SvgInputLimits::kMaxBytes)
        return reading;
    QXmlStreamReader reader(svg);
    SvgInputLimits::setUp(reader);
    int depth = 0;
    while (!reader.atEnd() && !reading.rootComplete) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            return reading;
        if (token == QXmlStreamReader::StartDocument)
            reading.utf8 = readsUtf8(svg, reader);
        if (token == QXmlStreamReader::StartElement && ++depth > SvgInputLimits::kMaxDepth)
            return reading;
        if (onToken)
            onToken(reader);
        if (addsContent(reader)) {
            reading.declaredContent = true;
            return reading;
        }
        if (token == QXmlStreamReader::EndElement && --depth == 0) {
            reading.rootComplete = true;
            reading.rootEndUnits = reader.characterOffset();
        }
    }
    while (!reader.atEnd())
        reader.readNext();
    reading.whole = reading.rootComplete && !reader.hasError();
    return reading;
}

}

bool SvgInputLimits::accepts(const QByteArray &svg)
{
    return svg.isEmpty() || readWithin(svg, nullptr).whole;
}

QByteArray SvgInputLimits::parseable(const QByteArray &svg)
{
    const Reading reading = readWithin(svg, nullptr);
    if (svg.isEmpty() || reading.whole)
        return svg;
    const QByteArray document = reading.parseable(svg) ? svg.left(reading.rootEnd(svg)) : QByteArray();
    return readWithin(document, nullptr).whole ? document : QByteArray();
}

bool SvgInputLimits::declaresContent(const QByteArray &svg)
{
    return readWithin(svg, nullptr).declaredContent;
}

void SvgInputLimits::setUp(QXmlStreamReader &reader)
{
    // The renderer's own parse is namespace-aware, but an undeclared prefix is no fault of the limits.
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(0);
}

bool SvgInputLimits::read(const QByteArray &svg, const std::function<void(const QXmlStreamReader &)> &onToken)
{
    return readWithin(svg, onToken).parseable(svg);
}

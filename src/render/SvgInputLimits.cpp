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

// Where the root element of UTF-8 bytes ends, in bytes; -1 when it does not end before an error, or
// when the bytes are not UTF-8.
int rootElementEnd(const QByteArray &svg)
{
    if (svg.size() < 2 || svg.at(0) == '\0' || svg.at(1) == '\0' || svg.startsWith("\xFE\xFF")
        || svg.startsWith("\xFF\xFE"))
        return -1;
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!reader.documentEncoding().isEmpty()
                && reader.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return -1;
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0)
                return utf8Bytes(svg, reader.characterOffset());
            break;
        default:
            break;
        }
    }
    return -1;
}

}

bool SvgInputLimits::accepts(const QByteArray &svg)
{
    if (svg.isEmpty())
        return true;
    if (svg.size() > kMaxBytes)
        return false;
    QXmlStreamReader reader(svg);
    // The document is later parsed without namespace processing; an undeclared prefix is no error there.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

QByteArray SvgInputLimits::parseable(const QByteArray &svg)
{
    if (accepts(svg))
        return svg;
    if (svg.size() > kMaxBytes)
        return QByteArray();
    const int end = rootElementEnd(svg);
    const QByteArray document = end > 0 && end < svg.size() ? svg.left(end) : QByteArray();
    return accepts(document) ? document : QByteArray();
}

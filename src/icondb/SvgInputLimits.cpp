#include "SvgInputLimits.h"

#include <QXmlStreamReader>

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

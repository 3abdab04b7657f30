// SPDX-License-Identifier: MIT
#include "SvgRenderFilter.h"

#include "IconRecolouring.h"
#include "ReusePool.h"
#include "SvgDrawBudget.h"
#include "SvgEmbeddedImage.h"
#include "SvgInputLimits.h"
#include "SvgNames.h"
#include "SvgStrokeWidth.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Everything that lays out characters, including elements the renderer ignores today.
bool isTextElement(const QStringRef &localName)
{
    static const QStringList kTextElements = {
            QStringLiteral("text"),     QStringLiteral("textArea"), QStringLiteral("tspan"),
            QStringLiteral("tbreak"),   QStringLiteral("tref"),     QStringLiteral("textPath"),
            QStringLiteral("flowRoot"), QStringLiteral("flowPara"), QStringLiteral("flowSpan"),
    };
    for (const QString &name : kTextElements) {
        if (localName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Prefixes under which editors keep their own data (Inkscape, Illustrator, Sketch, Affinity) and the
// document metadata's vocabularies. The renderer draws none of it; a large icon carries hundreds of
// kilobytes of it.
bool isEditorPrefix(const QStringRef &prefix)
{
    static const QStringList kPrefixes = {
            QStringLiteral("inkscape"), QStringLiteral("sodipodi"), QStringLiteral("i"),  QStringLiteral("sketch"),
            QStringLiteral("serif"),    QStringLiteral("rdf"),      QStringLiteral("cc"), QStringLiteral("dc"),
    };
    // Unlike the text element names above, prefixes must match exactly, case included.
    return !prefix.isEmpty() && kPrefixes.contains(prefix.toString());
}

QStringRef prefixOf(const QStringRef &qualifiedName)
{
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    // "xlink:href" gives "xlink"; a name without a colon gives a null reference, which
    // isEditorPrefix() answers with false.
    return colon < 0 ? QStringRef() : qualifiedName.left(colon);
}

// Copies unescaped runs in one piece; plain is where the current run starts. For "a<b", i = 1
// appends "a" and "&lt;" and sets plain to 2, and the append after the loop adds "b".
void appendEscaped(QString &out, const QStringRef &text, bool attribute)
{
    int plain = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        const char *entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            // writeAttribute() delimits values with double quotes, so a quote needs escaping only
            // there.
            entity = attribute ? "&quot;" : nullptr;
            break;
        case '\t':
            // An XML parser turns a literal tab or line feed in an attribute value into a space; a
            // character reference keeps it.
            entity = attribute ? "&#9;" : nullptr;
            break;
        case '\n':
            entity = attribute ? "&#10;" : nullptr;
            break;
        case '\r':
            // Escaped in text as well, since a parser reads a literal carriage return as a line
            // feed.
            entity = "&#13;";
            break;
        default:
            break;
        }
        if (!entity)
            continue;
        out.append(text.mid(plain, i - plain));
        out.append(QLatin1String(entity));
        plain = i + 1;
    }
    out.append(text.mid(plain));
}

// The pass: reads tokens as SvgInputLimits hands them and writes what the renderer gets.
class FilterPass
{
public:
    // Keeps references to out, budget and pathFill, so all three must outlive the pass. Both
    // outputs are emptied here, because they may still hold the previous icon or the previous
    // attempt.
    FilterPass(QString &out, SvgDrawBudget &budget, const QString &pathFill, bool drawText, bool withPictures)
        : m_out(out),
          m_budget(budget),
          m_pathFill(pathFill),
          m_drawText(drawText),
          m_withPictures(withPictures)
    {
        m_out.resize(0);
        m_budget.clear();
    }

    bool rootRemoved() const { return m_rootRemoved; }

    void token(const QXmlStreamReader &reader)
    {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement:
            startElement(reader);
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader);
            break;
        case QXmlStreamReader::Characters:
            characters(reader);
            break;
        default:
            break;
        }
    }

private:
    void startElement(const QXmlStreamReader &reader)
    {
        if (m_skipped > 0 || isRemoved(reader)) {
            m_rootRemoved = m_rootRemoved || m_depth == 0;
            ++m_skipped;
            return;
        }
        ++m_depth;
        m_styleSheets += isStyleSheet(reader);
        closeStartTag();
        const QStringRef name = reader.qualifiedName();
        m_out.append(QLatin1Char('<'));
        m_out.append(name);
        m_budget.add(reader, m_picturePixels);
        const bool recoloured = !m_pathFill.isEmpty() && IconRecolouring::isRecoloured(name);
        bool filled = false;
        // Held const: a loop over the returned copy itself would detach it from the reader's and copy
        // every attribute.
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringRef attributeName = attribute.qualifiedName();
            if (isEditorPrefix(prefixOf(attributeName)))
                continue;
            const bool isFill = recoloured && attributeName == QLatin1String("fill");
            filled = filled || isFill;
            writeAttribute(attributeName, isFill ? QStringRef(&m_pathFill) : attribute.value());
        }
        if (recoloured && !filled)
            writeAttribute(QStringRef(&kFill), QStringRef(&m_pathFill));
        m_startOpen = true;
    }

    void endElement(const QXmlStreamReader &reader)
    {
        if (m_skipped > 0) {
            --m_skipped;
            return;
        }
        --m_depth;
        m_styleSheets -= isStyleSheet(reader);
        if (m_startOpen) {
            m_out.append(QLatin1String("/>"));
            m_startOpen = false;
        } else {
            m_out.append(QLatin1String("</"));
            m_out.append(reader.qualifiedName());
            m_out.append(QLatin1Char('>'));
        }
        m_budget.add(reader);
    }

    // Text of white space alone is left out, as the document parser did before this pass.
    void characters(const QXmlStreamReader &reader)
    {
        if (m_skipped > 0 || m_depth == 0 || reader.isWhitespace())
            return;
        closeStartTag();
        appendEscaped(m_out, m_styleSheets > 0 ? withWidthsDrawn(reader.text()) : reader.text(), false);
        m_budget.add(reader);
    }

    static bool isStyleSheet(const QXmlStreamReader &reader) { return reader.name() == QLatin1String("style"); }

    // Declarations as the painter draws them: a refused stroke width as the width drawn instead.
    QStringRef withWidthsDrawn(const QStringRef &declarations)
    {
        m_replaced = SvgStrokeWidth::withRefusedReplaced(declarations);
        return m_replaced.isNull() ? declarations : QStringRef(&m_replaced);
    }

    bool isRemoved(const QXmlStreamReader &reader)
    {
        const QStringRef name = reader.name();
        // Reset before the first return, so that no element inherits the pixels of an earlier
        // picture.
        m_picturePixels = 0;
        if (!m_drawText && isTextElement(name))
            return true;
        if (name == QLatin1String("metadata") || isEditorPrefix(prefixOf(reader.qualifiedName())))
            return true;
        return name == QLatin1String("image") && !keepsPicture(reader);
    }

    // Every reference must be an allowed picture; the renderer decodes the one it uses.
    bool keepsPicture(const QXmlStreamReader &reader)
    {
        bool referenced = false;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &attribute : attributes) {
            if (!SvgNames::isReference(attribute.qualifiedName()))
                continue;
            const qint64 pixels = SvgEmbeddedImage::pixels(attribute.value());
            if (pixels < 0)
                return false;
            referenced = true;
            m_picturePixels = qMax(m_picturePixels, pixels);
        }
        return referenced && m_withPictures;
    }

    void writeAttribute(const QStringRef &name, QStringRef value)
    {
        if (SvgStrokeWidth::isWidthName(name) && SvgStrokeWidth::isRefused(value)) {
            m_replaced = SvgStrokeWidth::drawnInstead();
            value = QStringRef(&m_replaced);
        } else if (name == QLatin1String("style")) {
            value = withWidthsDrawn(value);
        }
        m_out.append(QLatin1Char(' '));
        m_out.append(name);
        m_out.append(QLatin1String("=\""));
        appendEscaped(m_out, value, true);
        m_out.append(QLatin1Char('"'));
    }

    void closeStartTag()
    {
        if (m_startOpen)
            m_out.append(QLatin1Char('>'));
        m_startOpen = false;
    }

    // A QString that lives as long as the program, because QStringRef only points to the string it
    // is made from.
    static const QString kFill;

    QString &m_out;
    SvgDrawBudget &m_budget;
    const QString &m_pathFill;
    const bool m_drawText;
    const bool m_withPictures;
    int m_depth = 0;
    int m_skipped = 0;
    // Open style sheet elements.
    int m_styleSheets = 0;
    QString m_replaced;
    bool m_startOpen = false;
    bool m_rootRemoved = false;
    qint64 m_picturePixels = 0;
};

const QString FilterPass::kFill = QStringLiteral("fill");

// Counted in QChars of two bytes, so 512 KiB.
const int kKeptCharacters = 256 * 1024;

// The memory of a pass, kept for the next icon (ReusePool).
struct PassMemory
{
    QString out;
    SvgDrawBudget budget;
};

// Whether the pass left a document for the renderer.
bool passes(const QByteArray &svg, FilterPass &pass, const SvgDrawBudget &budget)
{
    const bool read = SvgInputLimits::read(svg, [&](const QXmlStreamReader &reader) { pass.token(reader); });
    // A removed root needs its own test: reading still succeeds, and the budget allows an empty
    // outline. The budget is asked last, once the whole document has been added.
    return read && !pass.rootRemoved() && budget.allows();
}

}

QString SvgRenderFilter::renderable(const QByteArray &svg, const QString &pathFill, bool drawText)
{
    const ReusePool<PassMemory>::Lease memory = ReusePool<PassMemory>::take();
    // A document of an icon near the input limit is not kept.
    if (memory->out.capacity() > kKeptCharacters)
        memory->out = QString();
    // At most two rounds: the second runs without pictures and returns whatever passes. Five
    // pictures of 1024x1024 exceed the total of four such and cause it; four do not.
    bool withPictures = true;
    for (;;) {
        // A new pass each round starts with zeroed counters and emptied outputs.
        FilterPass pass(memory->out, memory->budget, pathFill, drawText, withPictures);
        // An empty string means that there is nothing to render. Past this point the budget allows
        // the document, so picturePixels() below is exact.
        if (!passes(svg, pass, memory->budget))
            return QString();
        // The pictures are known only once every <use> is: over their bound, the document is written
        // again without them (rare, so the usual icon is read once).
        if (!withPictures || memory->budget.picturePixels() <= SvgEmbeddedImage::kMaxTotalPixels)
            return memory->out;
        withPictures = false;
    }
}

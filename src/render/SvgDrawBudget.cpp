// SPDX-License-Identifier: MIT
#include "SvgDrawBudget.h"

#include "SvgNames.h"

#include <QXmlStreamReader>

// The document visited with every reference copied in place. Stops at the first limit passed, so the
// walk itself never does more than the budget allows.
struct SvgDrawBudget::Walk
{
    int elements = 0;
    qint64 characters = 0;
    qint64 picturePixels = 0;

    // Depth-first: the element itself, then its children, then the targets of its references, each
    // one level deeper. A false from any of them ends the whole walk. An svg holding a group of
    // two paths and two uses of that group counts 1 + 3 + 2 * (1 + 3) = 12 elements.
    bool visit(const SvgDrawBudget &budget, int index, int depth)
    {
        // The depth test comes first, so a reference cycle ends at level 65 at the latest and
        // recursion stays shallow.
        if (depth > SvgDrawBudget::kMaxDepth || ++elements > SvgDrawBudget::kMaxElements)
            return false;
        const Element &element = budget.m_elements.at(index);
        characters += element.characters;
        picturePixels += element.picturePixels;
        if (characters > SvgDrawBudget::kMaxCharacters)
            return false;
        for (int child = element.firstChild; child >= 0; child = budget.m_elements.at(child).nextSibling) {
            if (!visit(budget, child, depth + 1))
                return false;
        }
        // Ids are looked up here rather than while reading, so a use may point to an element that
        // comes later in the document. A reference to an unknown id adds nothing.
        for (int i = element.firstReference; i < element.referenceEnd; ++i) {
            const int target = budget.m_ids.value(budget.m_references.at(i), -1);
            if (target >= 0 && !visit(budget, target, depth + 1))
                return false;
        }
        return true;
    }
};

void SvgDrawBudget::clear()
{
    // Resizing to zero keeps the vector's allocation for the next document.
    m_elements.resize(0);
    m_open.resize(0);
    m_references.resize(0);
    m_ids.clear();
}

void SvgDrawBudget::add(const QXmlStreamReader &reader, qint64 picturePixels)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        startElement(reader, picturePixels);
        break;
    case QXmlStreamReader::EndElement:
        if (!m_open.isEmpty())
            m_open.removeLast();
        break;
    case QXmlStreamReader::Characters:
        if (!m_open.isEmpty())
            m_elements[m_open.last()].characters += reader.text().size();
        break;
    default:
        break;
    }
}

void SvgDrawBudget::startElement(const QXmlStreamReader &reader, qint64 picturePixels)
{
    const int index = m_elements.size();
    Element element;
    element.picturePixels = picturePixels;
    // An empty range at the end of the shared list. It stays contiguous because an element's
    // references are all appended before the next element starts.
    element.firstReference = element.referenceEnd = m_references.size();
    m_elements.append(element);
    if (!m_open.isEmpty()) {
        // Taken only after the append above, which may move the elements in memory.
        Element &parent = m_elements[m_open.last()];
        if (parent.lastChild < 0)
            parent.firstChild = index;
        else
            m_elements[parent.lastChild].nextSibling = index;
        parent.lastChild = index;
    }
    // Must precede the attribute loop: addId and addUseReference work on the last open element.
    m_open.append(index);
    const bool isUse = reader.name() == QLatin1String("use");
    // Held const: a loop over the returned copy itself would detach it from the reader's and copy
    // every attribute.
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringRef name = attribute.qualifiedName();
        m_elements[index].characters += attribute.value().size();
        if (name == QLatin1String("id") || name == QLatin1String("xml:id"))
            addId(attribute.value());
        if (isUse && SvgNames::isReference(name))
            addUseReference(attribute.value());
    }
}

void SvgDrawBudget::addId(const QStringRef &id)
{
    if (id.isEmpty() || m_open.isEmpty())
        return;
    const QString key = id.toString();
    if (!m_ids.contains(key))
        m_ids.insert(key, m_open.last());
}

void SvgDrawBudget::addUseReference(const QStringRef &reference)
{
    const QStringRef value = reference.trimmed();
    if (m_open.isEmpty() || !value.startsWith(QLatin1Char('#')))
        return;
    // Stored without the leading #, so that "#a" matches the id "a".
    m_references.append(value.mid(1).toString());
    m_elements[m_open.last()].referenceEnd = m_references.size();
}

bool SvgDrawBudget::allows() const
{
    Walk walk;
    return m_elements.isEmpty() || walk.visit(*this, 0, 1);
}

qint64 SvgDrawBudget::picturePixels() const
{
    // The walk's result is ignored: past a limit, the sum covers only the elements visited until
    // then.
    Walk walk;
    if (!m_elements.isEmpty())
        walk.visit(*this, 0, 1);
    return walk.picturePixels;
}

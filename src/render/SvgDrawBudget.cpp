// SPDX-License-Identifier: MIT
#include "SvgDrawBudget.h"

#include "SvgNames.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QHash>

namespace {

class BudgetWalk
{
public:
    explicit BudgetWalk(const QDomElement &root) { collectIds(root); }

    // Stops at the first limit passed, so the walk itself never does more than the budget allows.
    bool visit(const QDomElement &element, int depth)
    {
        if (depth > SvgDrawBudget::kMaxDepth || ++m_elements > SvgDrawBudget::kMaxElements)
            return false;
        m_characters += ownCharacters(element);
        if (m_characters > SvgDrawBudget::kMaxCharacters)
            return false;
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (!visit(child, depth + 1))
                return false;
        }
        return followReferences(element, depth);
    }

private:
    void collectIds(const QDomElement &element)
    {
        for (const QString &name : {QStringLiteral("id"), QStringLiteral("xml:id")}) {
            const QString id = element.attribute(name);
            if (!id.isEmpty() && !m_ids.contains(id))
                m_ids.insert(id, element);
        }
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            collectIds(child);
    }

    bool followReferences(const QDomElement &element, int depth)
    {
        if (SvgNames::localName(element) != QLatin1String("use"))
            return true;
        for (const QString &reference : SvgNames::references(element)) {
            const QString value = reference.trimmed();
            if (!value.startsWith(QLatin1Char('#')))
                continue;
            const QDomElement target = m_ids.value(value.mid(1));
            if (!target.isNull() && !visit(target, depth + 1))
                return false;
        }
        return true;
    }

    static qint64 ownCharacters(const QDomElement &element)
    {
        qint64 count = 0;
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i)
            count += attributes.item(i).nodeValue().size();
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.isCharacterData())
                count += child.nodeValue().size();
        }
        return count;
    }

    QHash<QString, QDomElement> m_ids;
    int m_elements = 0;
    qint64 m_characters = 0;
};

}

bool SvgDrawBudget::allows(const QDomElement &root)
{
    return root.isNull() || BudgetWalk(root).visit(root, 1);
}

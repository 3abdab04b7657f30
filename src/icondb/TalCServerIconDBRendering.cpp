#include "TalCServerIconDB.h"

#include <QDomElement>

bool TalCServerIconDB::getIconPngPath(QString model, int width, int height, QString iconDir, QString fileName)
{
    Q_UNUSED(model)
    Q_UNUSED(width)
    Q_UNUSED(height)
    Q_UNUSED(iconDir)
    Q_UNUSED(fileName)
    return false;
}

void TalCServerIconDB::setAttributeRecursive(QDomElement &element, QString tag, QString attribute, QString value)
{
    Q_UNUSED(element)
    Q_UNUSED(tag)
    Q_UNUSED(attribute)
    Q_UNUSED(value)
}

// SPDX-License-Identifier: MIT
#include "ModelIcons.h"

namespace ModelIcons {

namespace {

// The icon name the model list gives model; null when it is not listed.
QString iconName(const IconDbContent &content, const QString &model)
{
    for (const auto &entry : content.models) {
        if (entry.first == model)
            return entry.second;
    }
    return QString();
}

const QByteArray *image(const IconDbContent &content, const QString &icon)
{
    for (const auto &entry : content.icons) {
        if (entry.first == icon)
            return &entry.second;
    }
    return nullptr;
}

}

QByteArray svgFor(const IconDbContent &content, const QString &model)
{
    // Stored model names are expected in lower case, so only the requested name is lowered here.
    const QString own = iconName(content, model.toLower());
    // A listed model whose icon has no image gives a null pointer as well, so both cases go on to
    // the default.
    if (const QByteArray *svg = own.isNull() ? nullptr : image(content, own))
        return *svg;
    // The default goes through the same two steps, model to icon name and icon name to bytes.
    const QByteArray *fallback = image(content, iconName(content, QStringLiteral("default")));
    return fallback ? *fallback : QByteArray();
}

}

// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbContent.h"

#include <QByteArray>
#include <QString>

// Which SVG bytes the library draws for a model of a database's content.
namespace ModelIcons {

// The model's own icon (the model looked up in lower case, as the library does), or the "default"
// model's when the model is not listed or its icon is missing; empty when that is missing too.
QByteArray svgFor(const IconDbContent &content, const QString &model);

}

// SPDX-License-Identifier: MIT
#include "CostlyIcon.h"

QByteArray CostlyIcon::gradientLayers(int count)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\"><defs><radialGradient id=\"g\">"
                     "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>"
                     "</radialGradient></defs>";
    // Each rectangle adds only 59 bytes of text but one more blend over the full canvas, because
    // half opacity never hides the layers below it.
    for (int i = 0; i < count; ++i)
        svg += "<rect width=\"64\" height=\"64\" fill=\"url(#g)\" opacity=\"0.5\"/>";
    return svg + "</svg>";
}

// SPDX-License-Identifier: MIT
#pragma once

class QDomElement;

// Decides whether an <image> element may reach the renderer. The renderer loads any reference that
// is not a "data" address as a file of the host (relative to the host's working folder), and decodes
// embedded pictures in full, whatever size they declare, with every image format plug-in the host
// has, SVG included (which would bypass every check made here).
class SvgEmbeddedImage
{
public:
    // Largest embedded picture, in pixels (4 MiB when decoded).
    static constexpr int kMaxPixels = 1024 * 1024;

    // True when every reference of the element is an embedded base64 picture in PNG, JPEG, GIF or BMP
    // format that declares at most kMaxPixels pixels. False for elements without a reference.
    static bool isAllowed(const QDomElement &image);
};

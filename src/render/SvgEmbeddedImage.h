// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

class QStringRef;

// Decides which <image> elements may reach the renderer. The renderer loads any reference that is not
// a "data" address as a file of the host (relative to the host's working folder), and decodes
// embedded pictures in full when the document is loaded, before anything can be estimated, whatever
// size they declare, with every image format plug-in the host has, SVG included (which would bypass
// every check made here).
class SvgEmbeddedImage
{
public:
    // Largest embedded picture, in pixels (4 MiB when decoded).
    static constexpr int kMaxPixels = 1024 * 1024;
    // Largest embedded picture that decodes with an alpha channel in 32 bits a pixel (PNG and BMP with
    // alpha, and GIF, whose reader cannot tell before decoding), in pixels: less than 128 KiB decoded.
    // The renderer converts such a picture for drawing as it loads the document, and Qt hands a
    // conversion of 128 KiB or more to its global thread pool and waits for it; where no thread can be
    // started (a host short of address space) that wait never ends.
    static constexpr int kMaxAlphaPixels = 128 * 1024 / 4 - 1;
    // Pixels of all embedded pictures of a document together, each <use> copy counted again: 16 MiB
    // decoded, and as much again while the renderer converts each for drawing, so that the pictures
    // of one request take at most about 32 MiB beside the picture drawn (measured before this bound:
    // 120 pictures of 1024x1024 took 519 MiB and a second for one 64x64 request).
    static constexpr qint64 kMaxTotalPixels = 4 * kMaxPixels;

    // The pixels an embedded base64 picture in PNG, JPEG, GIF or BMP format declares, when they are
    // at most kMaxPixels, and at most kMaxAlphaPixels for a picture with alpha; -1 for every other
    // reference.
    static qint64 pixels(const QStringRef &reference);
};

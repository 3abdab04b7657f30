// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRgb>

// Measures on the pictures the library draws, which "icondb check" decides from. Pictures are
// ARGB32, not premultiplied, as the library draws them.
namespace PixelComparison {

// A pixel at least this opaque counts as part of the drawing when colours are compared.
constexpr int kOpaqueAlpha = 128;
// Channels that differ by at least this much are different colours, and neighbours whose colour or
// opacity differ that much form an edge.
constexpr int kColourStep = 32;
// Neighbours whose opacity differs by at least this much form an edge.
constexpr int kAlphaStep = 64;

// True when any pixel is not fully transparent.
bool drawsAnything(const QImage &picture);
// True when the pictures differ in any pixel.
bool differ(const QImage &a, const QImage &b);
// The share of the picture's opaque pixels whose colour is not colour; 0 when none is opaque.
double foreignShare(const QImage &picture, QRgb colour);
// The share of the original's edges (colour and opacity steps between neighbouring pixels) that the
// recoloured picture of the same size has nowhere within a pixel; 0 when the original has no edge.
double lostEdgeShare(const QImage &original, const QImage &recoloured);

}

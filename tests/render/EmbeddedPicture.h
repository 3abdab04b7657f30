// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

// Pictures for icons to embed.
struct EmbeddedPicture
{
    // A red picture of width x height written in format ("PNG", "JPEG", ...); one made in
    // QImage::Format_ARGB32 is written, and decoded again, with an alpha channel.
    static QByteArray bytes(const char *format, int width, int height, QImage::Format pixels = QImage::Format_RGB32);
    // An <image> element of the attributes given that embeds the bytes as a base64 "data" address.
    static QByteArray element(const QByteArray &attributes, const QByteArray &mimeType, const QByteArray &bytes);
};

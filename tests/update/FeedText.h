#pragma once

#include <QByteArray>
#include <QString>

// A release feed with this library's block; without a download address when downloadUrl is null.
QByteArray feedText(int version, int styleVersion, const QString &downloadUrl);

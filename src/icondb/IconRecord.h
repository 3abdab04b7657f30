#pragma once

#include <QByteArray>
#include <QString>

// Result of an icon lookup; both fields are empty when nothing was found.
struct IconRecord
{
    QString iconName;
    QByteArray image;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Names of the PNG files in the icon cache folder.
class IconCacheName
{
public:
    // "<model>_<width>x<height>.png", with the model made safe as one file-name component.
    static QString fileName(const QString &model, int width, int height);
    // Whether name has the form fileName gives: "<anything>_<width>x<height>.png", the sizes in
    // decimal as a host may pass them (also negative).
    static bool isPictureName(const QString &name);
    // The default picture of that size: "default_nas_<width>x<height>.png".
    static QString defaultFileName(int width, int height);
    // Replaces every character that could leave the cache folder or is invalid in a Windows file
    // name ( \ / : * ? " < > | and control characters) by an underscore.
    static QString safeComponent(const QString &text);
    // The characters safeComponent replaces.
    static bool isUnsafe(char16_t c);
};

// SPDX-License-Identifier: MIT
#include "StrayMessage.h"

#include <QByteArray>

bool StrayMessage::is(const char *category, const QString &message)
{
    const QByteArray name(category ? category : "default");
    if (name == "iconlib" || name.startsWith("qt."))
        return false;
    // Qt says so when a thread of the process used Qt before the library made its application
    // object on its own thread. A test program does (QtTest); a host without Qt, the only kind the
    // library makes an application object for, does not.
    return message != QLatin1String("WARNING: QApplication was not created in the main() thread.");
}

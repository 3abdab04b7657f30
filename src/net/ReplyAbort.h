// SPDX-License-Identifier: MIT
#pragma once

#include <QNetworkReply>

// Aborts a reply that has not failed yet. One that has already failed is ending by itself, and
// Qt warns ("this method must only be called once") when such a reply is aborted on top.
inline void abortReply(QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::NoError)
        reply->abort();
}

// SPDX-License-Identifier: MIT
#pragma once

class QNetworkRequest;

// The one redirect rule of the library's requests: follow only redirections that keep or raise
// safety (Qt's NoLessSafeRedirectPolicy: https to https, http to http or https; never to another
// scheme), at most maxRedirects in a row.
class SafeRedirects
{
public:
    // maxRedirects 0 or less leaves the request without redirections.
    static void apply(QNetworkRequest *request, int maxRedirects);
};

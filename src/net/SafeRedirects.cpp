// SPDX-License-Identifier: MIT
#include "SafeRedirects.h"

#include <QNetworkRequest>

void SafeRedirects::apply(QNetworkRequest *request, int maxRedirects)
{
    if (maxRedirects <= 0)
        return;
    request->setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // With a limit of 3, a fourth redirection in a row fails the reply with TooManyRedirectsError.
    request->setMaximumRedirectsAllowed(maxRedirects);
}

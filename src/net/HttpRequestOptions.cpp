// SPDX-License-Identifier: MIT
#include "HttpRequestOptions.h"

HttpRequestOptions::HttpRequestOptions(const QString &requestUrl, const QString &requestMethod, bool https)
    : isHttps(https),
      url(requestUrl),
      method(requestMethod),
      userAgent(QStringLiteral("Torvik Brellow")),
      paramEncoding(Auto),
      timeoutMs(-1)
{
}

void HttpRequestOptions::setUserAgent(const QString &agent)
{
    userAgent = agent;
}

void HttpRequestOptions::setTimeout(int milliseconds)
{
    // After setTimeout(5000), a later setTimeout(0) leaves 5000 in force; to wait without limit
    // again, a caller assigns -1 to the public timeoutMs directly.
    if (milliseconds > 0)
        timeoutMs = milliseconds;
}

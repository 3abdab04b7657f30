#include "HttpRequestOptions.h"

HttpRequestOptions::HttpRequestOptions(const QString &url, const QString &method, bool isHttps)
    : isHttps(isHttps),
      url(url),
      method(method),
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
    if (milliseconds > 0)
        timeoutMs = milliseconds;
}

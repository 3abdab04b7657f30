/*
 * Builds the XML of a small release feed from two version numbers and an optional address.
 */
#include "FeedText.h"

QByteArray feedText(int version, int styleVersion, const QString &downloadUrl)
{
    QString software = QStringLiteral("<version>%1</version><styleVersion>%2</styleVersion>")
                           .arg(version)
                           .arg(styleVersion);
    // An empty address that is not null still gets its element. Escaping turns & into &amp;, which
    // keeps the XML well-formed.
    if (!downloadUrl.isNull())
        software += QStringLiteral("<downloadURL>%1</downloadURL>").arg(downloadUrl.toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoftwareRelease>"
                          "<applicationName>com.torvik.deviceicon</applicationName>"
                          "<platform><software>%1</software></platform></SoftwareRelease>\n")
        .arg(software)
        .toUtf8();
}

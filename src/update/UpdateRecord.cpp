// SPDX-License-Identifier: MIT
#include "UpdateRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Turns an UpdateRecord into JSON and back, and decides whether two offers are the same one.
// toJson and fromJson must use the same key names, because a key that is missing on reading
// silently gives an empty string, 0 or false. Byte arrays pass through Latin-1, which maps each
// byte to one character.
QJsonObject validatorsToJson(const UpdateRecord::Validators &validators)
{
    return {{QStringLiteral("etag"), QString::fromLatin1(validators.etag)},
            {QStringLiteral("lastModified"), QString::fromLatin1(validators.lastModified)}};
}

UpdateRecord::Validators validatorsFromJson(const QJsonObject &object)
{
    return {object.value(QStringLiteral("etag")).toString().toLatin1(),
            object.value(QStringLiteral("lastModified")).toString().toLatin1()};
}
}

// The validators and the installed flag are left out, as a freshly announced offer does not have
// them yet. The same address with versions 5/2 and then 5/3, or with another digest, is a
// different offer.
bool UpdateRecord::Offer::sameOfferAs(const Offer &other) const
{
    return url == other.url && announced == other.announced && sha256 == other.sha256;
}

QByteArray UpdateRecord::toJson() const
{
    const QJsonObject offerObject{{QStringLiteral("url"), offer.url},
                                  {QStringLiteral("version"), offer.announced.version},
                                  {QStringLiteral("styleVersion"), offer.announced.styleVersion},
                                  {QStringLiteral("sha256"), QString::fromLatin1(offer.sha256)},
                                  {QStringLiteral("validators"), validatorsToJson(offer.validators)},
                                  {QStringLiteral("installed"), offer.installed}};
    const QJsonObject root{{QStringLiteral("feedUrl"), feedUrl},
                           {QStringLiteral("feed"), validatorsToJson(feed)},
                           {QStringLiteral("offer"), offerObject}};
    return QJsonDocument(root).toJson();
}

UpdateRecord UpdateRecord::fromJson(const QByteArray &json)
{
    // Text that is not JSON, or whose root is not an object, gives an empty object here, so the
    // result is an empty record and not an error.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject offerObject = root.value(QStringLiteral("offer")).toObject();
    UpdateRecord record;
    record.feedUrl = root.value(QStringLiteral("feedUrl")).toString();
    record.feed = validatorsFromJson(root.value(QStringLiteral("feed")).toObject());
    record.offer.url = offerObject.value(QStringLiteral("url")).toString();
    record.offer.announced = {offerObject.value(QStringLiteral("version")).toInt(),
                              offerObject.value(QStringLiteral("styleVersion")).toInt()};
    record.offer.sha256 = offerObject.value(QStringLiteral("sha256")).toString().toLatin1();
    record.offer.validators = validatorsFromJson(offerObject.value(QStringLiteral("validators")).toObject());
    record.offer.installed = offerObject.value(QStringLiteral("installed")).toBool();
    return record;
}

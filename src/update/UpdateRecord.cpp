// SPDX-License-Identifier: MIT
#include "UpdateRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// These words are the stored format, so changing one makes records already on disk read
// differently. kInstalled is also the key of the flag that verdictOf() reads from old records.
const QLatin1String kInstalled("installed");
const QLatin1String kOlder("older");
const QLatin1String kRefused("refused");

QJsonObject validatorsToJson(const UpdateRecord::Validators &validators)
{
    // Latin-1 maps each byte to one character and back, so bytes above 127 come back unchanged
    // from validatorsFromJson().
    return {{QStringLiteral("etag"), QString::fromLatin1(validators.etag)},
            {QStringLiteral("lastModified"), QString::fromLatin1(validators.lastModified)}};
}

UpdateRecord::Validators validatorsFromJson(const QJsonObject &object)
{
    return {object.value(QStringLiteral("etag")).toString().toLatin1(),
            object.value(QStringLiteral("lastModified")).toString().toLatin1()};
}

QString verdictName(UpdateRecord::Verdict verdict)
{
    switch (verdict) {
    case UpdateRecord::Verdict::Installed:
        return kInstalled;
    case UpdateRecord::Verdict::Older:
        return kOlder;
    case UpdateRecord::Verdict::Refused:
        break;
    }
    return kRefused;
}

UpdateRecord::Verdict verdictOf(const QJsonObject &object)
{
    // Only a missing key counts as an old record. A verdict that is present but not a string turns
    // into empty text below and reads as Refused.
    const QJsonValue verdict = object.value(QStringLiteral("verdict"));
    // Records of earlier versions hold one offer with a flag.
    if (verdict.isUndefined())
        return object.value(kInstalled).toBool() ? UpdateRecord::Verdict::Installed : UpdateRecord::Verdict::Older;
    const QString name = verdict.toString();
    if (name == kInstalled)
        return UpdateRecord::Verdict::Installed;
    // Unknown text becomes Refused, so the offer still counts as judged but installedAt() does not
    // find it.
    return name == kOlder ? UpdateRecord::Verdict::Older : UpdateRecord::Verdict::Refused;
}

QJsonObject offerToJson(const UpdateRecord::Offer &offer)
{
    return {{QStringLiteral("url"), offer.url},
            {QStringLiteral("version"), offer.announced.version},
            {QStringLiteral("styleVersion"), offer.announced.styleVersion},
            {QStringLiteral("sha256"), QString::fromLatin1(offer.sha256)},
            {QStringLiteral("validators"), validatorsToJson(offer.validators)},
            {QStringLiteral("verdict"), verdictName(offer.verdict)}};
}

UpdateRecord::Offer offerFromJson(const QJsonObject &object)
{
    UpdateRecord::Offer offer;
    offer.url = object.value(QStringLiteral("url")).toString();
    offer.announced = {object.value(QStringLiteral("version")).toInt(),
                       object.value(QStringLiteral("styleVersion")).toInt()};
    offer.sha256 = object.value(QStringLiteral("sha256")).toString().toLatin1();
    offer.validators = validatorsFromJson(object.value(QStringLiteral("validators")).toObject());
    offer.verdict = verdictOf(object);
    return offer;
}

UpdateRecord::Feed feedFromJson(const QJsonObject &object)
{
    UpdateRecord::Feed feed;
    feed.url = object.value(QStringLiteral("url")).toString();
    feed.validators = validatorsFromJson(object.value(QStringLiteral("validators")).toObject());
    const QString retry = object.value(QStringLiteral("retryAfter")).toString();
    if (!retry.isEmpty())
        feed.retryAfter = QDateTime::fromString(retry, Qt::ISODate).toUTC();
    return feed;
}
}

bool UpdateRecord::Offer::sameOfferAs(const Offer &other) const
{
    // Validators and verdict do not count: an offer judged anew must match its older entry for
    // putOffer() to replace it.
    return url == other.url && announced == other.announced && sha256 == other.sha256;
}

const UpdateRecord::Feed *UpdateRecord::feed(const QString &url) const
{
    const auto found = std::find_if(feeds.begin(), feeds.end(), [&](const Feed &f) { return f.url == url; });
    // The pointer leads into the vector, so it holds only until feeds is next changed.
    return found == feeds.end() ? nullptr : &*found;
}

void UpdateRecord::setFeedValidators(const QString &url, const Validators &validators)
{
    // A copy, because the erase below would invalidate the pointer from feed(). It carries the old
    // retryAfter over.
    Feed entry = feed(url) ? *feed(url) : Feed{url, {}, {}};
    entry.validators = validators;
    feeds.erase(std::remove_if(feeds.begin(), feeds.end(), [&](const Feed &f) { return f.url == url; }), feeds.end());
    // The entry set last goes first and the cut takes from the end: with eight feeds stored, a new
    // address drops the eighth of them.
    feeds.prepend(entry);
    feeds.resize(std::min(int(feeds.size()), kMaxFeeds));
}

void UpdateRecord::setRetryAfter(const QString &url, const QDateTime &utc)
{
    const Validators validators = feed(url) ? feed(url)->validators : Validators();
    // Called even when the validators stay the same, because it creates the entry if needed and
    // moves it to the front, where first() then finds it.
    setFeedValidators(url, validators);
    feeds.first().retryAfter = utc;
}

const UpdateRecord::Offer *UpdateRecord::judged(const Offer &offer) const
{
    const auto found = std::find_if(offers.begin(), offers.end(), [&](const Offer &o) { return o.sameOfferAs(offer); });
    return found == offers.end() ? nullptr : &*found;
}

const UpdateRecord::Offer *UpdateRecord::installedAt(const QString &url) const
{
    const auto found =
            std::find_if(offers.begin(), offers.end(), [&](const Offer &o) { return o.installed() && o.url == url; });
    return found == offers.end() ? nullptr : &*found;
}

void UpdateRecord::putOffer(const Offer &offer)
{
    // One file is installed at a time: a newly installed offer replaces the verdict of the last one.
    offers.erase(std::remove_if(
                         offers.begin(), offers.end(),
                         [&](const Offer &o) { return o.sameOfferAs(offer) || (offer.installed() && o.installed()); }),
                 offers.end());
    // An offer replaced as installed is gone, not marked otherwise: with A installed, putting
    // another offer B as installed makes judged(A) return null. Putting B as refused leaves A's
    // verdict alone.
    offers.prepend(offer);
    offers.resize(std::min(int(offers.size()), kMaxOffers));
}

bool UpdateRecord::dropInstalled()
{
    const auto kept = std::remove_if(offers.begin(), offers.end(), [](const Offer &o) { return o.installed(); });
    // remove_if() has only moved the kept entries forward; if they reach the end, nothing was
    // installed and the feeds keep their validators.
    if (kept == offers.end())
        return false;
    offers.erase(kept, offers.end());
    // Just the validators go; a retryAfter still holds the feed back.
    for (Feed &feed : feeds)
        feed.validators = Validators();
    return true;
}

QByteArray UpdateRecord::toJson() const
{
    QJsonArray feedArray;
    for (const Feed &entry : feeds) {
        QJsonObject object{{QStringLiteral("url"), entry.url},
                           {QStringLiteral("validators"), validatorsToJson(entry.validators)}};
        // Written in UTC and in whole seconds, so a fraction of a second is lost on the way
        // through the file.
        if (entry.retryAfter.isValid())
            object.insert(QStringLiteral("retryAfter"), entry.retryAfter.toUTC().toString(Qt::ISODate));
        feedArray.append(object);
    }
    QJsonArray offerArray;
    for (const Offer &offer : offers)
        offerArray.append(offerToJson(offer));
    const QJsonObject root{{QStringLiteral("feeds"), feedArray}, {QStringLiteral("offers"), offerArray}};
    return QJsonDocument(root).toJson();
}

UpdateRecord UpdateRecord::fromJson(const QByteArray &json)
{
    // Empty or broken input gives an empty object, and thus an empty record rather than an error.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    UpdateRecord record;
    for (const QJsonValue &value : root.value(QStringLiteral("feeds")).toArray()) {
        const Feed entry = feedFromJson(value.toObject());
        // The first of two entries with one address wins. A value that is not an object has an
        // empty url and is dropped.
        if (!entry.url.isEmpty() && !record.feed(entry.url) && record.feeds.size() < kMaxFeeds)
            record.feeds.append(entry);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("offers")).toArray()) {
        const Offer offer = offerFromJson(value.toObject());
        if (!offer.isEmpty() && !record.judged(offer) && record.offers.size() < kMaxOffers)
            record.offers.append(offer);
    }
    // A record of an earlier version: one feed and one offer.
    const QString oldFeedUrl = root.value(QStringLiteral("feedUrl")).toString();
    // Old entries come after the arrays, so they lose against an entry of the same address and
    // when the list is full. toJson() does not write these old keys, so the next save converts the
    // record.
    if (!oldFeedUrl.isEmpty() && !record.feed(oldFeedUrl) && record.feeds.size() < kMaxFeeds)
        record.feeds.append({oldFeedUrl, validatorsFromJson(root.value(QStringLiteral("feed")).toObject()), {}});
    const Offer oldOffer = offerFromJson(root.value(QStringLiteral("offer")).toObject());
    if (!oldOffer.isEmpty() && !record.judged(oldOffer) && record.offers.size() < kMaxOffers)
        record.offers.append(oldOffer);
    return record;
}

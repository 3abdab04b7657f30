// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbVersions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// What the update remembers between starts and between the host processes that share a download
// folder, kept in a small file beside the downloaded database: for each feed address, the validators
// of its last settled answer (so the next request asks "If-None-Match"/"If-Modified-Since") and the
// time before which the server asked not to be asked again; and the offers (address, announced
// versions, digest) whose file was judged, with that file's validators and the verdict, so that the
// same offer is never fetched again even from a server that sends no validators.
struct UpdateRecord
{
    // Bounds on what a record holds; the oldest entries go first.
    static constexpr int kMaxFeeds = 8;
    static constexpr int kMaxOffers = 16;

    struct Validators
    {
        QByteArray etag;
        QByteArray lastModified;

        bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty(); }
        bool operator==(const Validators &other) const
        {
            return etag == other.etag && lastModified == other.lastModified;
        }
    };

    struct Feed
    {
        QString url;
        Validators validators;
        // Not asked before this time (UTC); null when the server set no such time.
        QDateTime retryAfter;
    };

    enum class Verdict
    {
        Installed,  // the offer's file became the downloaded database
        Older,      // refused: older than the database in use
        Refused     // refused for its content: not an icon database, not its digest, over the size limit
    };

    struct Offer
    {
        QString url;
        IconDbVersions announced;
        QByteArray sha256;
        Validators validators;
        Verdict verdict = Verdict::Refused;

        bool isEmpty() const { return url.isEmpty(); }
        bool installed() const { return verdict == Verdict::Installed; }
        // The same offer: address, announced versions and digest.
        bool sameOfferAs(const Offer &other) const;
    };

    QVector<Feed> feeds;
    // Newest first.
    QVector<Offer> offers;

    // The entry of that feed address, or null.
    const Feed *feed(const QString &url) const;
    // Keeps validators as those of url's last settled answer; its retry time stays.
    void setFeedValidators(const QString &url, const Validators &validators);
    void setRetryAfter(const QString &url, const QDateTime &utc);
    // The judged offer that is the same offer, or null.
    const Offer *judged(const Offer &offer) const;
    // The installed offer at that address, or null.
    const Offer *installedAt(const QString &url) const;
    // Remembers offer as judged, in place of an earlier verdict on the same offer.
    void putOffer(const Offer &offer);
    // Forgets the installed offers (their file is gone) and, when there were any, the feeds'
    // validators too: a feed answered 304 would never name the offer again. True when any went.
    bool dropInstalled();

    QByteArray toJson() const;
    static UpdateRecord fromJson(const QByteArray &json);
};

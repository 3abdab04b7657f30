// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbVersions.h"

#include <QByteArray>
#include <QString>

// What the update remembers between starts, kept in a small file of its own beside the downloaded
// database: the validators of the last feed whose outcome was settled, so the next request asks
// "If-None-Match"/"If-Modified-Since", and the offer (address, announced versions, digest) whose file
// was judged last, with that file's validators, so the same offer is never fetched again even from
// a server that sends no validators.
struct UpdateRecord
{
    struct Validators
    {
        QByteArray etag;
        QByteArray lastModified;

        bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty(); }
    };

    struct Offer
    {
        QString url;
        IconDbVersions announced;
        QByteArray sha256;
        Validators validators;
        // The offer's file became the downloaded database (else it was refused as older).
        bool installed = false;

        bool isEmpty() const { return url.isEmpty(); }
        // The same offer: address, announced versions and digest.
        bool sameOfferAs(const Offer &other) const;
    };

    QString feedUrl;
    Validators feed;
    Offer offer;

    QByteArray toJson() const;
    static UpdateRecord fromJson(const QByteArray &json);
};

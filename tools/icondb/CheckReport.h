// SPDX-License-Identifier: MIT
#pragma once

#include "IconFinding.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// One icon as "icondb check" saw it.
struct CheckedIcon
{
    QString name;
    QByteArray svg;
    QStringList models;  // the models that use it, sorted
    QVector<IconFinding> findings;
    bool unused = false;  // checked against models, and none uses it
};

// What "icondb check" reports: every icon with its findings, and the models whose icon is missing.
struct CheckReport
{
    QVector<CheckedIcon> icons;
    QVector<QPair<QString, QString>> missingIcons;  // model, icon name
    int models = 0;
    bool withModels = false;

    bool hasBlankIcon() const;
    // Any finding, or a model without its icon.
    bool hasFinding() const;
    // One block per icon with a finding or without a model, the models whose icon is missing, then a
    // summary that counts icons.
    QString text() const;
    // A header line, then one line per finding: icon, models, finding, share, reason, fix.
    QString tsv() const;
    // One line per finding, as icondb build prints them as warnings.
    QStringList warnings() const;
    QString summary() const;
};

// SPDX-License-Identifier: MIT
#include "IconDbCheck.h"

#include "IconCheck.h"
#include "Progress.h"

#include <QHash>
#include <QSet>

// Turns the model list into a table from icon name to models, then walks the icons once, giving
// each its sorted models and the findings from its pictures. Models whose icon name the walk never
// met are reported last, so that loop has to follow the other.
CheckReport IconDbCheck::check(const IconDbContent &content, const QVector<QSize> &sizes)
{
    CheckReport report;
    report.models = content.models.size();
    report.withModels = content.withModelTable;
    QHash<QString, QStringList> users;
    for (const auto &model : content.models)
        users[model.second].append(model.first);
    QSet<QString> iconNames;
    Progress progress(QStringLiteral("checking icons"), content.icons.size());
    for (const auto &icon : content.icons) {
        progress.advance();
        iconNames.insert(icon.first);
        CheckedIcon checked;
        checked.name = icon.first;
        checked.svg = icon.second;
        checked.models = users.value(icon.first);
        checked.models.sort();
        checked.findings = IconCheck::inspect(icon.second, sizes);
        // Without a model table no icon has models, so each would count as unused.
        checked.unused = content.withModelTable && checked.models.isEmpty();
        report.icons.append(checked);
    }
    for (const auto &model : content.models) {
        if (!iconNames.contains(model.second))
            report.missingIcons.append(model);
    }
    return report;
}

// SPDX-License-Identifier: MIT
#include "IconDbCheck.h"

#include "IconCheck.h"

#include <QSet>

QString CheckReport::summary() const
{
    QString text = QStringLiteral("%1 icons").arg(icons);
    if (withModels)
        text += QStringLiteral(", %1 models").arg(models);
    if (lines.isEmpty())
        return text + QStringLiteral(": no problems\n");
    return text + QStringLiteral(": %1 problems; icons that will be blank: %2\n").arg(lines.size()).arg(blankIcons);
}

CheckReport IconDbCheck::check(const IconDbContent &content)
{
    CheckReport report;
    report.icons = content.icons.size();
    report.models = content.models.size();
    report.withModels = content.withModelTable;
    QSet<QString> iconNames;
    QSet<QString> usedIcons;
    for (const auto &model : content.models)
        usedIcons.insert(model.second);
    for (const auto &icon : content.icons) {
        iconNames.insert(icon.first);
        bool blank = false;
        for (const IconFinding &finding : IconCheck::inspect(icon.second)) {
            report.lines << QStringLiteral("%1: %2").arg(icon.first, finding.text);
            blank = blank || finding.blank;
        }
        report.blankIcons += blank ? 1 : 0;
        if (content.withModelTable && !usedIcons.contains(icon.first))
            report.lines << QStringLiteral("%1: no model uses it").arg(icon.first);
    }
    for (const auto &model : content.models) {
        if (!iconNames.contains(model.second))
            report.lines << QStringLiteral("model %1: its icon %2 is missing; the model gets the default picture")
                                    .arg(model.first, model.second);
    }
    return report;
}

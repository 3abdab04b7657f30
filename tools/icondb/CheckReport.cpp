// SPDX-License-Identifier: MIT
#include "CheckReport.h"

#include <QMap>

namespace {

// Picks one of three headings. The unused test comes first because an unused icon also has an
// empty model list and would otherwise get the bare name. An empty list without the flag means no
// models were compared, so nothing is said about use. An icon "ap" used by models "x1" and "x2"
// gives "ap (models: x1, x2)".
QString heading(const CheckedIcon &icon)
{
    if (icon.unused)
        return QStringLiteral("%1 (no model uses it)\n").arg(icon.name);
    if (icon.models.isEmpty())
        return icon.name + QLatin1Char('\n');
    return QStringLiteral("%1 (%2: %3)\n")
            .arg(icon.name, icon.models.size() == 1 ? QStringLiteral("model") : QStringLiteral("models"),
                 icon.models.join(QStringLiteral(", ")));
}

// Renders the findings in their stored order under the heading. An unused icon without findings
// yields the heading alone, which is how text() lists it.
QString block(const CheckedIcon &icon)
{
    QString text = heading(icon);
    for (const IconFinding &finding : icon.findings) {
        text += QStringLiteral("  %1: %2\n").arg(finding.name(), finding.measurement());
        // A finding may carry no reason; the fix line is printed regardless.
        if (!finding.reason.isEmpty())
            text += QStringLiteral("    why: %1\n").arg(finding.reason);
        text += QStringLiteral("    fix: %1\n").arg(finding.fix);
    }
    return text;
}

// Returns the sentence without a line end; text() adds it.
QString missing(const QPair<QString, QString> &model)
{
    return QStringLiteral("model %1: its icon %2 is missing; the model gets the default picture")
            .arg(model.first, model.second);
}

// A field of a tab-separated line: tabs and line ends become blanks.
QString field(QString value)
{
    return value.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Cleans the values before joining them, so that the tabs left in the line are exactly the column
// separators. An empty value keeps its place: "a", "", "b" becomes a, two tabs, b.
QString tsvLine(const QStringList &fields)
{
    QStringList cleaned;
    for (const QString &value : fields)
        cleaned << field(value);
    return cleaned.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

}

// Looks at findings only. A model whose icon is missing does not count here, although hasFinding()
// counts it.
bool CheckReport::hasBlankIcon() const
{
    for (const CheckedIcon &icon : icons) {
        for (const IconFinding &finding : icon.findings) {
            if (finding.kind == IconFinding::Blank)
                return true;
        }
    }
    return false;
}

// An icon that is merely unused is no finding, even though text() prints a block for it.
bool CheckReport::hasFinding() const
{
    if (!missingIcons.isEmpty())
        return true;
    for (const CheckedIcon &icon : icons) {
        if (!icon.findings.isEmpty())
            return true;
    }
    return false;
}

QString CheckReport::text() const
{
    QString text;
    for (const CheckedIcon &icon : icons) {
        // Icons in good order are left out here but still counted by summary().
        if (!icon.findings.isEmpty() || icon.unused)
            text += block(icon);
    }
    for (const auto &model : missingIcons)
        text += missing(model) + QLatin1Char('\n');
    return text + summary();
}

QString CheckReport::tsv() const
{
    // The header and the rows below must keep the same six fields in the same order. Missing icons
    // and unused icons get no row, since a row stands for one finding.
    QString text = tsvLine({QStringLiteral("icon"), QStringLiteral("models"), QStringLiteral("finding"),
                            QStringLiteral("share"), QStringLiteral("reason"), QStringLiteral("fix")});
    for (const CheckedIcon &icon : icons) {
        const QString models = icon.models.join(QLatin1Char(','));
        for (const IconFinding &finding : icon.findings) {
            // A negative share marks a finding that has none, and its column stays empty. Zero is
            // a real value and prints as "0.00"; 0.256 prints as "0.26".
            const QString share = finding.share < 0 ? QString() : QString::number(finding.share, 'f', 2);
            text += tsvLine({icon.name, models, finding.name(), share, finding.reason, finding.fix});
        }
    }
    return text;
}

// Flattens what block() spreads over several lines into one line per finding, without line ends.
// Missing and unused icons are not mentioned.
QStringList CheckReport::warnings() const
{
    QStringList lines;
    for (const CheckedIcon &icon : icons) {
        for (const IconFinding &finding : icon.findings) {
            QString line = QStringLiteral("%1: %2: %3").arg(icon.name, finding.name(), finding.measurement());
            if (!finding.reason.isEmpty())
                line += QStringLiteral("; why: ") + finding.reason;
            lines << line + QStringLiteral("; fix: ") + finding.fix;
        }
    }
    return lines;
}

// Builds totals, a colon, then the parts that apply, separated by semicolons, or "no findings"
// when none does. For example: "12 icons, 30 models: 2 icons with findings (3 K); 1 icon no model
// uses", where K is a finding's name.
QString CheckReport::summary() const
{
    QString text = QStringLiteral("%1 icons").arg(icons.size());
    // The model count depends on the flag, not on the number, so a check against an empty model
    // list still says "0 models".
    if (withModels)
        text += QStringLiteral(", %1 models").arg(models);
    // Counts findings, while withFindings counts icons: an icon with two findings adds one to
    // withFindings and two here, so the numbers in brackets can add up to more than the icons. The
    // map sorts by name, which keeps the order of the kinds stable between runs.
    QMap<QString, int> perKind;
    int withFindings = 0;
    int unusedIcons = 0;
    for (const CheckedIcon &icon : icons) {
        withFindings += icon.findings.isEmpty() ? 0 : 1;
        unusedIcons += icon.unused ? 1 : 0;
        for (const IconFinding &finding : icon.findings)
            ++perKind[finding.name()];
    }
    QStringList parts;
    if (withFindings > 0) {
        QStringList kinds;
        for (auto it = perKind.cbegin(); it != perKind.cend(); ++it)
            kinds << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        parts << QStringLiteral("%1 with findings (%2)")
                         .arg(withFindings == 1 ? QStringLiteral("1 icon")
                                                : QStringLiteral("%1 icons").arg(withFindings),
                              kinds.join(QStringLiteral(", ")));
    }
    if (!missingIcons.isEmpty())
        parts << QStringLiteral("%1 without its icon")
                         .arg(missingIcons.size() == 1 ? QStringLiteral("1 model")
                                                       : QStringLiteral("%1 models").arg(missingIcons.size()));
    if (unusedIcons > 0)
        parts << QStringLiteral("%1 no model uses")
                         .arg(unusedIcons == 1 ? QStringLiteral("1 icon")
                                               : QStringLiteral("%1 icons").arg(unusedIcons));
    return text + QStringLiteral(": ")
            + (parts.isEmpty() ? QStringLiteral("no findings") : parts.join(QStringLiteral("; "))) + QLatin1Char('\n');
}

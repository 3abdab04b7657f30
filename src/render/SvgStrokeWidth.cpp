// SPDX-License-Identifier: MIT
#include "SvgStrokeWidth.h"

#include <cfloat>
#include <cmath>

namespace {

// Tells which stroke widths the painter would refuse and rewrites them. isRefused() strips a unit,
// cuts out the leading number with numberLength() and compares it; withRefusedReplaced() finds the
// property in style text, puts each value through isRefused() and copies the text around the
// refused ones. Nothing is kept between calls.
const QLatin1String kName("stroke-width");
// The painter's pen takes widths below 2^15.
const double kRefusedFrom = 32768;

// ASCII only, where QChar::isDigit() would also take the decimal digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The length of the number at the start of text: sign, digits, fraction, exponent.
int numberLength(const QStringRef &text)
{
    int i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    while (i < text.size() && isDigit(text.at(i)))
        ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text.at(i)))
            ++i;
    }
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        int exponent = i + 1;
        if (exponent < text.size() && (text.at(exponent) == QLatin1Char('-') || text.at(exponent) == QLatin1Char('+')))
            ++exponent;
        if (exponent < text.size() && isDigit(text.at(exponent))) {
            i = exponent;
            while (i < text.size() && isDigit(text.at(i)))
                ++i;
        }
    }
    return i;
}

}

bool SvgStrokeWidth::isWidthName(const QStringRef &name)
{
    return name == kName;
}

bool SvgStrokeWidth::isRefused(const QStringRef &value)
{
    QStringRef number = value.trimmed();
    static const QLatin1String kUnits[] = {QLatin1String("%"),  QLatin1String("px"), QLatin1String("pc"),
                                           QLatin1String("pt"), QLatin1String("mm"), QLatin1String("cm"),
                                           QLatin1String("in")};
    for (const QLatin1String &unit : kUnits) {
        if (number.endsWith(unit)) {
            number.chop(unit.size());
            break;
        }
    }
    const double width = number.left(numberLength(number)).toDouble();
    // The renderer reads a number that a float holds only as an infinity or a subnormal as 0, which
    // the painter takes.
    const double magnitude = std::abs(width);
    // Text without a number gives 0 and so is not refused; nor is 1e39, which is above FLT_MAX.
    if (magnitude > FLT_MAX || magnitude < FLT_MIN)
        return false;
    return width < 0 || width >= kRefusedFrom;
}

QString SvgStrokeWidth::drawnInstead()
{
    return QStringLiteral("1");
}

QString SvgStrokeWidth::withRefusedReplaced(const QStringRef &declarations)
{
    QString out;
    int copied = 0;
    for (int at = declarations.indexOf(kName); at >= 0; at = declarations.indexOf(kName, at + kName.size())) {
        int colon = at + kName.size();
        while (colon < declarations.size() && declarations.at(colon).isSpace())
            ++colon;
        // Without a colon next, the match is no declaration of this property, perhaps only the
        // start of a longer name.
        if (colon >= declarations.size() || declarations.at(colon) != QLatin1Char(':'))
            continue;
        const int valueStart = colon + 1;
        int valueEnd = valueStart;
        while (valueEnd < declarations.size() && declarations.at(valueEnd) != QLatin1Char(';')
               && declarations.at(valueEnd) != QLatin1Char('}') && declarations.at(valueEnd) != QLatin1Char('!'))
            ++valueEnd;
        if (!isRefused(declarations.mid(valueStart, valueEnd - valueStart)))
            continue;
        // For "stroke-width:-2;fill:red", valueStart is 13 and valueEnd 15: "stroke-width:" and
        // "1" are appended, and ";fill:red" follows from copied = 15.
        out.append(declarations.mid(copied, valueStart - copied));
        out.append(drawnInstead());
        copied = valueEnd;
    }
    // valueEnd is past the name, so copied stays 0 only when nothing was replaced; out is then
    // still null, as callers expect.
    if (copied > 0)
        out.append(declarations.mid(copied));
    return out;
}

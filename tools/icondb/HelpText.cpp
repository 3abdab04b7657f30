// SPDX-License-Identifier: MIT
#include "HelpText.h"

namespace HelpText {

// Supplies the tool's usage text as one fixed string, with no state and no input. The text
// restates by hand what other code decides: the option defaults, the exit codes, the model list
// format and the kinds of problem a check reports. Nothing ties the two together at build time, so
// a change to a command's options or results has to be repeated here.
QString description()
{
    // The adjacent literals join into a single string at compile time, so every line needs its own
    // \n; without it two lines would run together. The last line has none, which leaves the ending
    // to the caller. Lines are wrapped and indented by hand, and continuation lines are aligned
    // with spaces. The paragraph on check mirrors IconCheck: its blank cases are those that
    // refused() and judge() return, and the parts not reached or changed are what the colour and
    // detail findings measure.
    return QStringLiteral(
            "Builds, inspects and checks icon databases for the device icon library.\n"
            "\n"
            "  icondb build OUT.db --models MODELS.tsv --icons DIR --version N --style-version M\n"
            "               [--dark COLOUR] [--light COLOUR]\n"
            "  icondb info DB\n"
            "  icondb check DB|DIR [--models MODELS.tsv]\n"
            "  icondb sheet DB OUT.png [--size N] [--columns N]\n"
            "  icondb feed DB URL [-o FEED]\n"
            "  icondb feed --check FEED DB\n"
            "\n"
            "Model list (MODELS.tsv): UTF-8 text, one model per line:\n"
            "  MODEL<TAB>ICON\n"
            "ICON is the base name of an SVG file in DIR (ICON.svg). Blanks around fields are ignored;\n"
            "blank lines and lines starting with '#' are skipped. Model names are stored in lower case\n"
            "and must be unique in any letter case. One model must be \"default\": its icon is served\n"
            "for models the database does not know, and should be ic_nas_0b_t1.\n"
            "Only icons named in the list are stored. On any error nothing is written. COLOUR is #rgb,\n"
            "#rrggbb or an SVG colour name. Problems that check finds are printed as warnings.\n"
            "\n"
            "info prints the database version, the style version, the style colours, the number of\n"
            "models and icons, and the models whose icon has no image.\n"
            "\n"
            "check reads every icon of a database, or every NAME.svg of a folder (with --models, checked\n"
            "against that model list), and prints one line per problem: icons the library will draw\n"
            "blank (not well-formed, over its input limits or draw budget, or drawing nothing), parts the\n"
            "recolouring does not reach or changes (shapes other than <path>, strokes, CSS in <style>,\n"
            "gradient paint, <path> with fill=\"none\"; the fill of a <path> is replaced whatever sets it),\n"
            "<text> (left out in hosts without a Qt GUI application), <mask>, <filter> and clip-path\n"
            "outside <defs> (ignored by Qt's renderer), models whose icon is missing and icons no model\n"
            "uses; then a summary. It exits with 1 when an icon will be blank.\n"
            "\n"
            "sheet draws every model of DB as the library does, in a light-style half above a dark-style\n"
            "half: each icon fitted into an N-pixel square (default 64) on a grey cell with the model name\n"
            "under it, --columns cells per row (default 8). Text in icons is drawn, as in Qt GUI hosts.\n"
            "\n"
            "feed writes the release feed that offers DB at URL: its version, style version and SHA-256\n"
            "digest read from the file (to FEED, else standard output). feed --check reads FEED as the\n"
            "library does and exits with 1, naming each disagreement, unless it offers DB's numbers and\n"
            "digest.");
}

}

#include "HelpText.h"

namespace HelpText {

QString description()
{
    return QStringLiteral(
            "Builds and inspects icon databases for the device icon library.\n"
            "\n"
            "  icondb build OUT.db --models MODELS.tsv --icons DIR --version N --style-version M\n"
            "               [--dark VALUE] [--light VALUE]\n"
            "  icondb info DB\n"
            "\n"
            "Model list (MODELS.tsv): UTF-8 text, one model per line:\n"
            "  MODEL<TAB>ICON\n"
            "ICON is the base name of an SVG file in DIR (ICON.svg). Blanks around fields are ignored;\n"
            "blank lines and lines starting with '#' are skipped. Model names are stored in lower case\n"
            "and must be unique in any letter case. One model must be \"default\": its icon is served\n"
            "for models the database does not know, and should be ic_nas_0b_t1.\n"
            "Only icons named in the list are stored. On any error nothing is written.\n"
            "\n"
            "info prints the database version, the style version, the style colours, the number of\n"
            "models and icons, and the models whose icon has no image.");
}

}

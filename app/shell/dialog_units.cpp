/*
 * Builds the dialog font; the style hint steers Qt to a sans-serif face where Arial is missing.
 */
#include "dialog_units.h"

namespace pb {

QFont DialogFont() {
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    return font;
}

} // namespace pb

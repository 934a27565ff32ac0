// Text placed in an HTML page or an SVG picture, inside an element or a quoted attribute.
#pragma once

#include <string>

namespace benchcore {

// text with & < > " ' written as character references, so that no text of a run, a module or
// a sample folder can open a tag or end an attribute.
std::string MarkupText(const std::string &text);

} // namespace benchcore

// The pages of the module's template library that hold a template, from its index table: one
// index page covers 256 pages, bit k of byte j of index page p is page p * 256 + 8j + k.
#pragma once

#include "module_session.h"

#include <vector>

namespace cli {

// Pages below capacity that hold a template, ascending. Returns the result code of the first
// failing read, 0 on success.
int ReadUsedPages(ModuleSession &module, int capacity, std::vector<int> &pages);

// Whether one page holds a template.
int PageUsed(ModuleSession &module, int page, bool &used);

} // namespace cli

// The same checks of the header's names, compiled as C++.
#include "result_names_check.c"

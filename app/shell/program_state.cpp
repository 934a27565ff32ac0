/*
 * Start values of the shared state: English texts, program-folder images, empty paths.
 */
#include "program_state.h"

std::atomic<int> LanguageId{0};
pb::Guarded<QString> LogoPath;
std::atomic<int> TempPathMode{1};
pb::Guarded<QString> TempImagePath;

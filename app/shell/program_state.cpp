#include "program_state.h"

std::atomic<int> LanguageId{0};
pb::Guarded<QString> LogoPath;
std::atomic<int> TempPathMode{1};
pb::Guarded<QString> TempImagePath;
std::atomic<int> UseHighSpeedSearch{0};
std::atomic<int> EnrollOverwrite{0};
std::atomic<int> NextPageId{0};
std::atomic<int> SelectedPageId{-1};
std::atomic<int> SelectedRowIndex{-1};

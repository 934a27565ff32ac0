// Where the program keeps its files: the program folder, the per-user cache and state folders.
#pragma once

#include <QString>
#include <cstddef>

// Writes part 0 = the executable's full path, 1 = its file name, 2 = the program folder (no
// final slash) into buffer (size bytes, always terminated). -1 for a null buffer, a part outside
// 0..2 or a buffer too small for the text; else 0.
int GetProgramPath(char *buffer, std::size_t size, int part);

// Recomputes TempImagePath from a TempPathMode value (user_file_places.h: TempImageFile).
void UpdateTempImagePath(int mode);

namespace pb {

QString ProgramFilePath();
QString ProgramFolder();
// Tests run the program's code from a test executable; they point the program folder elsewhere.
void SetProgramFolderForTesting(const QString &folder);

// $XDG_CACHE_HOME/PrintBench (default ~/.cache/PrintBench), created on demand with mode 0700.
QString UserCacheFolder();
// $XDG_STATE_HOME/PrintBench (default ~/.local/state/PrintBench), created with mode 0700.
QString UserStateFolder();
// $XDG_CONFIG_HOME/PrintBench (default ~/.config/PrintBench).
QString UserConfigFolder();
// $XDG_DATA_HOME/PrintBench (default ~/.local/share/PrintBench).
QString UserDataFolder();
// Creates folder (and its parents) and restricts it to its owner. False when that fails.
bool MakePrivateFolder(const QString &folder);

// The language identifier of the POSIX locale: LC_ALL, else LC_MESSAGES, else LANG; a value
// beginning with zh_CN gives 2052, anything else 1033.
int SystemLanguageId();

} // namespace pb

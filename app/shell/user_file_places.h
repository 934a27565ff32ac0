// Where the program keeps its own files: the settings (info.ini), the temporary image
// (Finger.bmp), the logo picture (Logo.bmp) and the template list (FGTemplate.dat).
//
// Run from a folder this user can write (a build tree, a portable copy), the program keeps them
// where they always were: info.ini, Logo.bmp and the Finger.bmp of TempBmpPath=1 beside the
// executable, FGTemplate.dat in the current directory. Run from a folder the user cannot write
// (an installed program), it never writes there:
//   info.ini        read from $XDG_CONFIG_HOME/PrintBench, else /etc/PrintBench, else the program
//                   folder; written to the first
//   Finger.bmp      $XDG_CACHE_HOME/PrintBench, whatever TempBmpPath says
//   Logo.bmp, FGTemplate.dat
//                   $XDG_DATA_HOME/PrintBench, else the program folder; written to the first
#pragma once

#include <QString>
#include <QStringList>

namespace pb {

enum class UserFile { Settings, Logo, TemplateList };

// True when this user cannot write the program folder. The system's own check (access with
// W_OK) decides, so a folder on a read-only mount counts as installed for root too.
bool RunsInstalled();

// The places where the file is looked for, in order; the first is the one written.
QStringList UserFilePlaces(UserFile file);
// The first place where the file exists, else the first place.
QString UserFileToRead(UserFile file);
// The place where the file is written.
QString UserFileToWrite(UserFile file);
// Makes the written place ready: its folder created (mode 0700 when it is a per-user folder),
// and when the file is missing there but exists in a later place, that file copied up, so that a
// change keeps everything else the file held. False with the reason in *error when that fails.
bool PrepareUserFileWrite(UserFile file, QString *error);

// The temporary image of a TempPathMode value: mode 1 beside the executable (in the per-user
// cache folder when installed), any other mode in the per-user cache folder (created with mode
// 0700).
QString TempImageFile(int mode);

// The folder that sample collection offers first: the program folder, or when installed the
// user's home folder (a folder the user can write).
QString SampleFolderStart();

} // namespace pb

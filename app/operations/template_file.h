// "FGTemplate.dat": the page ids of the template list for the modules whose library the
// program keeps itself (capacity 120, 376 or 888). Two bytes a page id, high byte first, no
// header; where it sits is the rule of shell/user_file_places.h.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace pb {

bool KeepsOwnTemplateFile(int libraryCapacity);

// The page ids in file order; nothing when the file cannot be opened. A trailing odd byte is
// ignored.
std::optional<QList<int>> ReadTemplateFile();
// Appends one page id (its low 16 bits). When that fails, *error says why (a first failure is
// kept: an error already there is left as it is, so a run of appends reports its first one).
bool AppendTemplateFile(int pageId, QString *error);
// Replaces the file with these page ids in one step; the old file stays when that fails, and
// *error says why.
bool RewriteTemplateFile(const QList<int> &pageIds, QString *error);

} // namespace pb

// "FGTemplate.dat": the page ids of the template list for the modules whose library the
// program keeps itself (capacity 120, 376 or 888). Two bytes a page id, high byte first, no
// header; the file sits in the program's current directory.
#pragma once

#include <QList>
#include <optional>

namespace pb {

bool KeepsOwnTemplateFile(int libraryCapacity);

// The page ids in file order; nothing when the file cannot be opened. A trailing odd byte is
// ignored.
std::optional<QList<int>> ReadTemplateFile();
// Appends one page id (its low 16 bits).
bool AppendTemplateFile(int pageId);
// Replaces the file with these page ids in one step; the old file stays when that fails.
bool RewriteTemplateFile(const QList<int> &pageIds);

} // namespace pb

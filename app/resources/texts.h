// The captions, item lists and tooltip texts of the main dialog, in both languages.
#pragma once

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace pb {

constexpr int kChineseLanguageId = 2052;

struct Caption {
    int id; // 0 = the window title
    const char *chinese;
    const char *english;
};

struct Tooltip {
    int id;
    const char *text;
};

struct ItemList {
    int id;
    QStringList items;
};

// A keyboard shortcut of the tool windows and the tool menu, for the Ctrl+Alt+H help.
struct ToolShortcut {
    const char *keys;
    const char *chinese;
    const char *english;
};

std::span<const Caption> CaptionTable();
std::span<const ToolShortcut> ToolShortcutTable();
// The lines of the tool shortcuts, each after a CR LF, in the language chosen.
QString ToolShortcutHelp(bool chinese);
std::span<const Tooltip> TooltipTable();
const std::vector<ItemList> &ItemLists();

extern const char *const kTitleChinese;
extern const char *const kTitleEnglish;
extern const char *const kDefaultHardwareInfo;
extern const char *const kProgramName;
// Shown by Connect when "remember" was asked but no secret service took the password.
extern const char *const kCannotRememberChinese;
extern const char *const kCannotRememberEnglish;
// ... when the operator declined the keyring's prompt (to create or unlock it).
extern const char *const kRememberDeclinedChinese;
extern const char *const kRememberDeclinedEnglish;
// ... when the secret service answered but did not keep it.
extern const char *const kRememberFailedChinese;
extern const char *const kRememberFailedEnglish;
// Open Device: the module was not found or not opened (English only, whatever the language).
extern const char *const kOpenFailText;
// Open Device: a module answered the password check and refused the password.
extern const char *const kPasswordRefusedChinese;
extern const char *const kPasswordRefusedEnglish;
// The Connect dialog: beside a module that is open already.
extern const char *const kAlreadyOpenChinese;
extern const char *const kAlreadyOpenEnglish;

} // namespace pb

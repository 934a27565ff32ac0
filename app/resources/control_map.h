// The layout of the main dialog: every control with its id, kind and rectangle in dialog units.
#pragma once

#include <span>

namespace pb {

enum class ControlKind {
    GroupBox,
    Picture,
    StaticText,
    EtchedLine,
    ComboBox,
    DefaultButton,
    PushButton,
    HexEdit,
    CheckBox,
    ListView,
};

// Id of controls that the program never addresses (frames, separators, plain labels).
constexpr int kNoId = -1;

struct ControlPlace {
    int id;
    ControlKind kind;
    int x, y, w, h; // dialog units
    bool visible;
    bool enabled;
    const char *caption; // template caption; the language table replaces most of them
};

// Size of the main dialog in dialog units.
constexpr int kDialogWidthDlu = 431;
constexpr int kDialogHeightDlu = 350;

std::span<const ControlPlace> MainDialogControls();

} // namespace pb

/*
 * Holds the main dialog's layout as one constant table, which MainDialogControls hands out in
 * table order. That order matters: a later row lies above an earlier one where they overlap. Some
 * rows share a place on purpose of visibility: hidden 2028 and 2027 have the same rectangles as
 * visible 2025 and 2026, so showing one of a pair means hiding the other. Captions and list items
 * are joined to these rows by id, so an id changed here must also change in the tables of
 * texts.cpp.
 */
#include "control_map.h"

namespace pb {

namespace {

using K = ControlKind;

// Group boxes come first so that they lie below the controls drawn inside them.
constexpr ControlPlace kControls[] = {
    {kNoId, K::GroupBox, 7, 7, 171, 169, true, true, ""},
    {1001, K::GroupBox, 7, 179, 171, 69, true, true, "Hardware information"},
    {1002, K::GroupBox, 7, 251, 171, 50, true, true, "Open device"},
    {1063, K::GroupBox, 7, 303, 171, 39, true, true, "Device Manage"},
    {1003, K::GroupBox, 184, 7, 240, 65, true, true, "Information"},
    {1004, K::GroupBox, 184, 76, 240, 30, true, true, "Image Manage"},
    {1005, K::GroupBox, 184, 110, 240, 174, true, true, "Finger Manage"},
    {1006, K::GroupBox, 184, 289, 240, 52, true, true, "Assistant function"},
    {1000, K::Picture, 18, 18, 144, 148, true, true, ""},
    {1008, K::StaticText, 12, 188, 162, 56, true, true, ""},
    {kNoId, K::EtchedLine, 13, 273, 157, 1, true, true, ""},
    {1036, K::ComboBox, 64, 237, 104, 103, false, true, ""},
    {1, K::DefaultButton, 13, 281, 47, 14, true, true, "Open Device"},
    {1009, K::StaticText, 74, 283, 102, 9, true, true, ""},
    {kNoId, K::StaticText, 97, 260, 34, 8, true, true, "Language"},
    {1056, K::ComboBox, 132, 258, 41, 71, true, true, ""},
    {1075, K::StaticText, 12, 261, 35, 8, true, true, "SensorType"},
    {1076, K::ComboBox, 47, 258, 49, 107, true, true, ""},
    {1040, K::ComboBox, 69, 275, 104, 70, false, true, ""},
    {1041, K::ComboBox, 45, 289, 42, 120, false, true, ""},
    {1052, K::ComboBox, 132, 289, 41, 84, false, false, ""},
    {1043, K::HexEdit, 53, 303, 40, 14, false, true, ""},
    {1042, K::ComboBox, 132, 303, 41, 89, false, true, ""},
    {1044, K::HexEdit, 53, 318, 40, 14, false, true, ""},
    {1064, K::StaticText, 13, 314, 48, 8, true, true, "Baudrate"},
    {1065, K::StaticText, 70, 314, 51, 8, true, true, "Package Size"},
    {1066, K::StaticText, 125, 314, 48, 8, true, true, "Secure Level"},
    {1067, K::ComboBox, 13, 325, 48, 117, true, false, ""},
    {1068, K::ComboBox, 68, 325, 48, 105, true, false, ""},
    {1069, K::ComboBox, 123, 325, 48, 108, true, false, ""},
    {1010, K::StaticText, 190, 16, 226, 38, true, true, "Info"},
    {1057, K::PushButton, 247, 54, 54, 17, true, true, "Close Device"},
    {2001, K::PushButton, 306, 54, 54, 17, true, false, "Cancel operate"},
    {2, K::PushButton, 365, 54, 54, 17, true, true, "Exit demo"},
    {2002, K::PushButton, 188, 87, 54, 14, true, true, "Capture"},
    {2003, K::PushButton, 247, 87, 54, 14, true, true, "Con Capture"},
    {2004, K::PushButton, 306, 87, 54, 14, true, true, "Save Image"},
    {2005, K::PushButton, 365, 87, 54, 14, true, true, "Load Image"},
    {2006, K::PushButton, 188, 121, 54, 14, true, true, "Enroll"},
    {2007, K::PushButton, 247, 121, 54, 14, true, true, "Con Enroll"},
    {1037, K::CheckBox, 306, 123, 57, 10, true, true, "Show Image"},
    {1059, K::CheckBox, 365, 123, 51, 10, true, true, "ReplaceMB"},
    {kNoId, K::EtchedLine, 189, 138, 226, 1, true, true, ""},
    {1050, K::StaticText, 190, 144, 74, 8, true, true, "Finger Info: "},
    {1038, K::ListView, 188, 154, 111, 124, true, true, ""},
    {1051, K::StaticText, 306, 144, 89, 8, true, true, "Finger manage: "},
    {2008, K::PushButton, 306, 154, 54, 14, true, true, "Match"},
    {2012, K::PushButton, 306, 177, 54, 14, true, true, "Delete One"},
    {2009, K::PushButton, 306, 199, 54, 14, true, true, "Search"},
    {2010, K::PushButton, 306, 221, 54, 14, true, true, "Con Search"},
    {2013, K::PushButton, 306, 244, 54, 14, true, true, "Empty"},
    {2011, K::PushButton, 306, 263, 54, 14, false, true, "Quick Search"},
    {2014, K::PushButton, 188, 302, 54, 14, true, true, "Read Notepad"},
    {2015, K::PushButton, 247, 302, 54, 14, true, true, "WriteNotepad"},
    {2016, K::PushButton, 306, 302, 54, 14, true, true, "Random"},
    {2017, K::PushButton, 365, 302, 54, 14, true, true, "CaptureImgDB"},
    {2018, K::PushButton, 188, 321, 54, 14, true, true, "TemplateNum"},
    {2024, K::PushButton, 247, 321, 54, 14, true, true, "DownFingerDB"},
    {2025, K::PushButton, 306, 321, 54, 14, true, true, "UpFingerDB"},
    {2026, K::PushButton, 365, 321, 54, 14, true, true, "UpOneFinger"},
    {2028, K::PushButton, 306, 321, 54, 14, false, true, "@ ImageChange"},
    {2027, K::PushButton, 365, 321, 54, 14, false, true, "@ DownImage"},
};

} // namespace

// The span views a constant array that lives as long as the program, so callers may keep it and
// must not expect to change a row through it. The value kNoId occurs in several rows, so it cannot
// serve as a key; the other ids occur once each. Combo box heights cover more than the closed box:
// 1067 starts at y 325 with height 117 and would end at 442, beyond the dialog's 350 units. Rows
// 1067 to 1069 start visible but disabled, so they need enabling before use.
std::span<const ControlPlace> MainDialogControls() {
    return kControls;
}

} // namespace pb

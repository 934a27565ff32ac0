// Everything one operation works with, built by the controller at the click: the display, the
// session with its devices, where questions go, and the options read from the boxes then.
#pragma once

namespace pb {

class BenchDisplay;
class BenchSession;
class Questions;

// The dialog's options an operation reads, as they stood when its button was pressed.
struct OperationOptions {
    bool showImage = false;       // "Show Image": captures of enroll/match/search are shown
    bool replaceTemplate = false; // "ReplaceMB": an occupied page is overwritten without asking
};

struct OperationContext {
    // The main dialog's display operations, the one way workers reach the dialog.
    BenchDisplay &display;
    BenchSession &session;
    Questions &questions;
    OperationOptions options;

    // The main dialog as the operations knew it: its display.
    BenchDisplay &MainDialog() const { return display; }
};

} // namespace pb

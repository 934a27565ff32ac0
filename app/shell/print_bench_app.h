// The application object: the program's colours, then the main dialog run modally.
#pragma once

class CPrintBenchApp {
  public:
    // Sets the colours of every dialog of the program, runs the main dialog and returns false,
    // so that the program ends when the dialog closes.
    bool InitInstance();

    // The colours of the program's dialogs.
    static void SetDialogColours();
};

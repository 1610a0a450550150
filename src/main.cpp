// OrvaneFlash: reprograms the flash of a Tarnwick device over a serial line.
#include "app/exit_code.h"
#include "app/flash_utility_app.h"

int main(int argc, char** argv) {
    CFlashUtilityApp app;

    // The front end plugs in here: it gives the application its port choice and main window.

    app.InitInstance(argc, argv);  // command line, log, instance lock, settings, main window
    const int32_t exitCode = app.ExitInstance();  // exit lines and the pause with "stdout"

    // This system keeps 8 bits of the status; the full code is in the log's exit line.
    return EightBitExitStatus(exitCode);
}

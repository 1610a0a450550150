#pragma once

class CFlashUtilityApp;

// The port choice and the main window, in the front end ORVANE_UI asks for ("window",
// "terminal" or "none"); without it, in a window where one can be opened, else on the terminal.
void RunChosenFrontEnd(CFlashUtilityApp& app);

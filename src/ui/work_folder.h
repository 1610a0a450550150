#pragma once
// Whether the program was started where nothing of a run is, as a desktop menu starts it in
// the home folder: then the window lets the person choose the folder that holds the files.

class IFlashApp;

// No settings file, and no algorithm or image file that the device could ask for.
bool NothingToFlashHere(const IFlashApp& app);

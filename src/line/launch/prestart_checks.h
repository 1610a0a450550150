#pragma once
// The program's own pre-wake checks, run once for the whole line before any device is woken.

#include <vector>

#include "flash/prewake_checks.h"
#include "line/recipes/folder_pin.h"
#include "platform/program_settings.h"

// What the checks find with these settings (the children read the same file in the same
// directory), as each child's run would find it.
std::vector<PrewakeFinding> CheckSetUp(const CProgramSettings& settings);

// Tells what the checks find; false when no run can succeed and `force` was not given, or
// when `strict` and the settings file looks mistaken, so nothing is to be woken.
bool PassChecks(const CProgramSettings& settings, bool force, bool strict = false);

// Tells what differs from the approved files; false when anything does, so nothing is to be
// woken (no --force for this: a file that is not approved is never sent).
bool PinHolds(CFolderPin& pin, const CProgramSettings& settings);

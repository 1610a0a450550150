#pragma once

class CFlashController;

// One flash run, from the handshake to its ending; the worker thread's procedure.
// Returns 0 or -1 as the ending says.
int FlashThreadProc(CFlashController& controller);

#pragma once

class CFlashUpdateDlg;
class CTerminalEvents;
class CTerminalFlashView;

// Runs the main dialog on the terminal until it ends or a stop signal arrives, then shuts
// it down (a run still going is stopped and waited for, its notifications served).
// Keys: Enter, Space or S press Start/Stop; Escape, Q or Ctrl-C cancel; A opens About.
// During a run, stopping and cancelling ask first (y/n), and the window then says where
// the run stood.
void RunTerminalMainDialog(CFlashUpdateDlg& dialog, CTerminalFlashView& view,
                           CTerminalEvents& events);

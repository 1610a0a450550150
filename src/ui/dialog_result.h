#pragma once

// Results with which a modal dialog ends.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

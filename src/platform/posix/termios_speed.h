#pragma once
// The fixed speed constants of termios: a rate the table lacks is a rate the port
// cannot be set to.

#include <termios.h>

// The termios constant for baudRate, or false when the system has none (0 included).
bool TermiosSpeed(int baudRate, speed_t* speed);

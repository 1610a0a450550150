#pragma once
// The reason every system's serial device gives when it cannot set the baud rate, one text
// so that the layers above can add where the rate came from.

#include <string>

std::string BaudRateRefusal(int baudRate);

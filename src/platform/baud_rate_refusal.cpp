/*
 * Builds one refusal text, for example 9600 gives "baud rate 9600 cannot be set".
 */
#include "platform/baud_rate_refusal.h"

std::string BaudRateRefusal(int baudRate) {
    return "baud rate " + std::to_string(baudRate) + " cannot be set";
}

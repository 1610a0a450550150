#pragma once
// Text a person may type in either case (option values, device ids, manifest keys), compared
// once lowered. ASCII only: what these words are made of.

#include <string>

std::string AsciiLower(std::string text);

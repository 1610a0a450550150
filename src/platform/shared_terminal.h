#pragma once

// True when both descriptors are terminals and lead to the same one, so that what is
// written to one lands among what is written to the other.
bool OnSameTerminal(int fdA, int fdB);

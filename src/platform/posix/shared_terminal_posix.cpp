/*
 * Tells whether two descriptors are both terminals on the same device, by comparing the device
 * numbers fstat reports.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shared_terminal.h"

bool OnSameTerminal(int fdA, int fdB) {
    if (!isatty(fdA) || !isatty(fdB)) return false;
    struct stat a {};
    struct stat b {};
    if (fstat(fdA, &a) != 0 || fstat(fdB, &b) != 0) return false;
    return a.st_rdev == b.st_rdev;
}

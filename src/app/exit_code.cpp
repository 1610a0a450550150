/*
 * Packs a recorded code into the byte a shell keeps. The stage comes from bits 8 to 14 and the
 * detail from the low 7 bits, and each must fit in 4 bits.
 */
#include "app/exit_code.h"

namespace {

constexpr int32_t kNibbleLimit = 16;
constexpr int kUnrepresentableStatus = 255;

}  // namespace

int EightBitExitStatus(int32_t exitCode) {
    if (exitCode == 0) return 0;
    const int32_t stage = (exitCode >> 8) & 0x7F;
    const int32_t detail = exitCode & 0x7F;
    // Stage 3, detail 2 (0x302) gives 50, while detail 16 gives 255.
    if (stage >= kNibbleLimit || detail >= kNibbleLimit) return kUnrepresentableStatus;
    return stage * kNibbleLimit + detail;
}

int ShellExitStatus(int32_t exitCode) {
    return exitCode < 0 ? (exitCode & 0xFF) : EightBitExitStatus(exitCode);
}

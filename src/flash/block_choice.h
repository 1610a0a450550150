#pragma once
// Which block of the image a "BLnnn:" request gets, or why it gets none: decided from the
// tag, the block size and what the parameter request left, nothing else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flash/parameter_block.h"

struct BlockChoice {
    enum class Verdict {
        Send,          // index, offset and length say what
        Refuse,        // the request is refused for the reason; the run may go on
        RefuseLayout,  // the block size cannot cut any image: the run ends for the reason
    };
    Verdict verdict = Verdict::Refuse;
    std::string reason;
    uint32_t index = 0;
    size_t offset = 0;  // into the image
    uint32_t length = 0;
};

// tag: the request's six characters. parameters and image: the last ones built, null before.
BlockChoice ChooseBlock(std::string_view tag, int32_t blockSize, const ParameterBlock* parameters,
                        const std::vector<uint8_t>* image);

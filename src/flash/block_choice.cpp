/*
 * Decides a block request in a fixed order: the block size, the tag's number, whether parameters
 * and an image exist, the number's range, and whether the block lies inside the image. The first
 * check that fails gives the verdict.
 */
#include "flash/block_choice.h"

#include <optional>

#include "flash/request_tag.h"
#include "flash/run_reasons.h"

namespace {

BlockChoice Refusal(std::string reason) {
    return {BlockChoice::Verdict::Refuse, std::move(reason)};
}

}  // namespace

BlockChoice ChooseBlock(std::string_view tag, int32_t blockSize, const ParameterBlock* parameters,
                        const std::vector<uint8_t>* image) {
    const std::string problem = CheckImageLayout(0, blockSize);
    if (!problem.empty()) return {BlockChoice::Verdict::RefuseLayout, problem};
    const std::optional<long> parsed = BlockNumber(reinterpret_cast<const uint8_t*>(tag.data()));
    if (!parsed) return Refusal(run_reason::BlockWithoutNumber(std::string(tag)));
    const long number = *parsed;
    if (parameters == nullptr || image == nullptr) {
        return Refusal(run_reason::BlockBeforeParameters(number));
    }
    const uint32_t count = ParameterBlockCount(*parameters);
    // Once negatives are excluded, widening to 64 bits compares the number with the unsigned count
    // exactly; a count of 4 accepts 0 to 3.
    if (number < 0 || static_cast<uint64_t>(number) >= count) {
        return Refusal(run_reason::BlockOutOfRange(number, count));
    }
    const auto index = static_cast<uint32_t>(number);
    const uint32_t length = ParameterBlockLength(*parameters, index);
    // Blocks start at whole multiples of blockSize: with 32768, block 2 starts at 65536, and
    // offset plus length must not pass the image's end.
    const size_t offset = static_cast<size_t>(index) * static_cast<size_t>(blockSize);
    if (offset + length > image->size()) return Refusal(run_reason::BlockOutsideImage(number));
    return {BlockChoice::Verdict::Send, {}, index, offset, length};
}

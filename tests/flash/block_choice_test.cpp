// Which block a request gets, or why none, from the tag and what the parameters left.
#include "flash/block_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* tag;
    int32_t blockSize;
    bool parametersBuilt;
    BlockChoice::Verdict verdict;
    const char* reasonPart;  // a part of the reason
    uint32_t index = 0;
    size_t offset = 0;
    uint32_t length = 0;
};

}  // namespace

TEST(BlockChoice, ARequestGetsItsBlockOrTheReasonWhyNot) {
    // An image of 2.5 blocks of 256 bytes: the last block is short.
    const std::vector<uint8_t> image(640, 0x5A);
    const ParameterBlock parameters = BuildParameterBlock(image, 256, 0x8000);
    using V = BlockChoice::Verdict;
    for (const Case& c : {
             Case{"BL000:", 256, true, V::Send, "", 0, 0, 256},
             Case{"BL002:", 256, true, V::Send, "", 2, 512, 128},
             Case{"BL003:", 256, true, V::Refuse, "3"},
             Case{"BLabc:", 256, true, V::Refuse, "BLabc:"},
             Case{"BL001:", 256, false, V::Refuse, "1"},
             Case{"BL001:", 100, true, V::RefuseLayout, "100"},
             // Parameters from a run with larger blocks than now: the block lies outside.
             Case{"BL002:", 512, true, V::Refuse, "2"},
         }) {
        const BlockChoice choice =
            ChooseBlock(c.tag, c.blockSize, c.parametersBuilt ? &parameters : nullptr,
                        c.parametersBuilt ? &image : nullptr);
        EXPECT_EQ(choice.verdict, c.verdict) << c.tag << " " << c.blockSize;
        EXPECT_NE(choice.reason.find(c.reasonPart), std::string::npos) << choice.reason;
        if (c.verdict != V::Send) continue;
        EXPECT_TRUE(choice.reason.empty());
        EXPECT_EQ(choice.index, c.index) << c.tag;
        EXPECT_EQ(choice.offset, c.offset) << c.tag;
        EXPECT_EQ(choice.length, c.length) << c.tag;
    }
}

// The simulated device's verdict on a parameter block and the blocks that followed it.

#include "parameter_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Address of block 0; block i is expected at kBase + i * kBlock.
constexpr uint32_t kBase = 0x1000000;
// Every block but the last is 32768 bytes long.
constexpr uint32_t kBlock = 0x8000;

// Big-endian: 0x00001170 written at 8 gives the bytes 00 00 11 70 there.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The bytes a correct host sends for an image of `size` bytes, 0xFF everywhere.
struct Flash {
    // Count at offset 0, then one 16-byte descriptor per block from offset 4: address, length, the
    // constant 1 and a 16-bit checksum.
    std::vector<uint8_t> params = std::vector<uint8_t>(1664, 0);
    std::vector<std::vector<uint8_t>> blocks;
};

Flash MakeFlash(size_t size) {
    Flash f;
    // Rounds up: 70000 bytes give 3 blocks of 32768, 32768 and 4464 (0x1170) bytes.
    uint32_t count = static_cast<uint32_t>((size + kBlock - 1) / kBlock);
    Put32(f.params, 0, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = i + 1 < count ? kBlock : static_cast<uint32_t>(size - i * kBlock);
        // Each block is padded with zeros to a multiple of 128, e.g. 4464 to 4480.
        std::vector<uint8_t> block((length + 127) / 128 * 128, 0);
        std::fill(block.begin(), block.begin() + length, 0xFF);
        Put32(f.params, 4 + 16 * i, kBase + i * kBlock);
        Put32(f.params, 8 + 16 * i, length);
        Put32(f.params, 12 + 16 * i, 1);
        // Sum of the 0xFF data bytes kept to 16 bits: 32768 * 255 = 0x7F8000 keeps 0x8000, and
        // 4464 * 255 keeps 0x5E90.
        Put32(f.params, 16 + 16 * i, (length * 0xFFu) & 0xFFFF);
        f.blocks.push_back(block);
    }
    return f;
}

std::string Verdict(const Flash& f) {
    ParameterBlock params;
    std::string error = DecodeParameterBlock(f.params, &params);
    // Decoding errors come first; only a decoded parameter block is checked against the data.
    return error.empty() ? CheckBlocks(params, f.blocks, kBase, kBlock) : error;
}

TEST(ParameterCheck, AcceptsTheThreeBlockExampleAndJoinsTheImage) {
    Flash f = MakeFlash(70000);
    EXPECT_EQ(Verdict(f), "");
    ParameterBlock params;
    ASSERT_EQ(DecodeParameterBlock(f.params, &params), "");
    EXPECT_EQ(params.blocks[2].length, 0x1170u);
    EXPECT_EQ(params.blocks[0].checksum, 0x8000u * 0xFF & 0xFFFF);
    EXPECT_EQ(JoinImage(params, f.blocks).size(), 70000u);
}

TEST(ParameterCheck, AcceptsAnEmptyImageAndExactMultiples) {
    EXPECT_EQ(Verdict(MakeFlash(0)), "");
    EXPECT_EQ(Verdict(MakeFlash(2 * kBlock)), "");
}

TEST(ParameterCheck, FindsEachKindOfInconsistency) {
    struct Case {
        const char* what;
        void (*spoil)(Flash&);
        const char* expected;
    };
    // Each case spoils one thing and names the expected message. Zeroing one 0xFF in block 1
    // lowers its sum by 255, so 32768 becomes 32513; a changed pad byte past the length gives no
    // error; 1604 is 4 + 100 descriptors of 16 bytes, the limit of 100 blocks.
    const Case cases[] = {
        {"count", [](Flash& f) { Put32(f.params, 0, 4); },
         "3 blocks received, parameter block counts 4"},
        {"address", [](Flash& f) { Put32(f.params, 4 + 16, kBase); }, "block 1: address 16777216"},
        {"length", [](Flash& f) { Put32(f.params, 8, kBlock - 128); }, "block 0: length 32640"},
        {"constant", [](Flash& f) { Put32(f.params, 12 + 32, 0); }, "block 2: third field 0"},
        {"checksum", [](Flash& f) { f.blocks[1][5] = 0; },
         "block 1: checksum 32768, bytes sum to 32513"},
        {"fill counted", [](Flash& f) { f.blocks[2].back() = 1; }, ""},
        {"short block", [](Flash& f) { f.blocks[2].resize(128); },
         "block 2: 128 bytes received for length 4464"},
        {"too many", [](Flash& f) { Put32(f.params, 0, 101); },
         "parameter block counts 101 blocks, at most 100 fit"},
        {"junk after", [](Flash& f) { f.params[1603] = 1; },
         "parameter block has non-zero bytes after its last descriptor"},
        {"short params", [](Flash& f) { f.params.resize(1536); },
         "parameter block of 1536 bytes, expected 1604"},
    };
    // Each case starts from a fresh 70000-byte flash, so the spoils do not add up.
    for (const Case& c : cases) {
        Flash f = MakeFlash(70000);
        c.spoil(f);
        EXPECT_EQ(Verdict(f), c.expected) << c.what;
    }
}

}  // namespace

/*
 * Tests the parameter block built from an image: a 32-bit big-endian block count, then one 16-byte
 * descriptor per block (address, length, flag, checksum), with all later bytes zero. The helpers
 * decode fields from the built block and recompute checksums straight from the image, so each
 * encoding is compared against independent arithmetic. CheckImageLayout and PaddedImageSize are
 * checked alongside it, for the size rules the builder relies on.
 */
#include "flash/parameter_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads four bytes at offset as a big-endian 32-bit value.
uint32_t Field(const ParameterBlock& block, size_t offset) {
    return (uint32_t{block[offset]} << 24) | (uint32_t{block[offset + 1]} << 16) |
           (uint32_t{block[offset + 2]} << 8) | block[offset + 3];
}

struct Descriptor {
    uint32_t address, length, flag, checksum;
};

Descriptor DescriptorOf(const ParameterBlock& block, size_t i) {
    // Descriptors follow the 4-byte count, 16 bytes each; descriptor 2, for example, starts at
    // byte 36.
    const size_t at = 4 + 16 * i;
    return {Field(block, at), Field(block, at + 4), Field(block, at + 8), Field(block, at + 12)};
}

bool ZeroFrom(const ParameterBlock& block, size_t offset) {
    for (size_t i = offset; i < block.size(); ++i) {
        if (block[i] != 0) return false;
    }
    return true;
}

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    // Position-dependent bytes, truncated to 8 bits, so each checksum depends on which bytes its
    // block covers.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    return bytes;
}

uint32_t Sum16(const std::vector<uint8_t>& bytes, size_t from, size_t length) {
    uint32_t sum = 0;
    for (size_t i = from; i < from + length; ++i) sum += bytes[i];
    // A plain byte sum kept to 16 bits, the value each descriptor's checksum must hold.
    return sum % 65536;
}

}  // namespace

TEST(ParameterBlock, DescribesTheSeventyThousandByteExampleInThreeBlocks) {
    const std::vector<uint8_t> image = Pattern(70000);
    ASSERT_EQ(CheckImageLayout(image.size(), 0x8000), "");
    // 70000 rounds up to the next multiple of 128: 547 × 128 = 70016.
    EXPECT_EQ(PaddedImageSize(image.size()), 70016u);

    const ParameterBlock block = BuildParameterBlock(image, 0x8000, 0x1000000);

    // 1604 = 4 + 100 × 16, room for 100 descriptors.
    ASSERT_EQ(block.size(), 1604u);
    EXPECT_EQ(Field(block, 0), 3u);
    const uint32_t addresses[] = {0x01000000, 0x01008000, 0x01010000};
    // Two full blocks take 65536 bytes, so the last one holds 70000 − 65536 = 4464 = 0x1170.
    const uint32_t lengths[] = {0x8000, 0x8000, 0x1170};
    for (size_t i = 0; i < 3; ++i) {
        const Descriptor d = DescriptorOf(block, i);
        EXPECT_EQ(d.address, addresses[i]) << i;
        EXPECT_EQ(d.length, lengths[i]) << i;
        EXPECT_EQ(d.flag, 1u) << i;
        EXPECT_EQ(d.checksum, Sum16(image, i * 0x8000, lengths[i])) << i;
        EXPECT_EQ(block[4 + 16 * i + 12], 0) << "checksum bytes 12 and 13 are always 0";
        EXPECT_EQ(block[4 + 16 * i + 13], 0);
    }
    // Three descriptors end at byte 4 + 3 × 16 = 52.
    EXPECT_TRUE(ZeroFrom(block, 52));
    EXPECT_EQ(ParameterBlockCount(block), 3u);
    EXPECT_EQ(ParameterBlockLength(block, 2), 0x1170u);
}

TEST(ParameterBlock, EmptyImageGivesZeroBlocksAndAnAllZeroBlock) {
    const ParameterBlock block = BuildParameterBlock({}, 0x8000, 0x1000000);
    EXPECT_TRUE(ZeroFrom(block, 0));
    EXPECT_EQ(PaddedImageSize(0), 0u);
    EXPECT_EQ(CheckImageLayout(0, 0x8000), "");
}

TEST(ParameterBlock, ExactMultipleGivesFullLastBlockAndChecksumOfAllFF) {
    const std::vector<uint8_t> image(2 * 0x8000, 0xFF);
    const ParameterBlock block = BuildParameterBlock(image, 0x8000, 0x1000000);
    EXPECT_EQ(Field(block, 0), 2u);
    EXPECT_EQ(DescriptorOf(block, 1).length, 0x8000u);
    // 32768 bytes of 0xFF sum to 0x7F8000; modulo 65536 that is 0x8000.
    EXPECT_EQ(DescriptorOf(block, 1).checksum, 0x8000u);
    EXPECT_TRUE(ZeroFrom(block, 4 + 2 * 16));
}

TEST(ParameterBlock, ImageSmallerThanABlockIsOneBlockAtTheBaseAddress) {
    const std::vector<uint8_t> image = Pattern(1000);
    const ParameterBlock block = BuildParameterBlock(image, 0x8000, 0x2000);
    EXPECT_EQ(Field(block, 0), 1u);
    EXPECT_EQ(DescriptorOf(block, 0).address, 0x2000u);
    EXPECT_EQ(DescriptorOf(block, 0).length, 1000u);
    EXPECT_EQ(DescriptorOf(block, 0).checksum, Sum16(image, 0, 1000));
}

TEST(ParameterBlock, ChecksumCoversOnlyTheBlocksOwnBytes) {
    // The image ends inside its padding; the fill and the next block must not count.
    std::vector<uint8_t> image(300, 1);
    const ParameterBlock block = BuildParameterBlock(image, 256, 0);
    // 300 bytes of 1: block 0 sums its 256 ones, and block 1 sums only its 44 real bytes, not the
    // padding up to 384.
    EXPECT_EQ(DescriptorOf(block, 0).checksum, 256u);
    EXPECT_EQ(DescriptorOf(block, 1).checksum, 44u);
}

TEST(ParameterBlock, HundredBlocksFitAndAHundredAndFirstIsRefused) {
    EXPECT_EQ(CheckImageLayout(100u * 0x8000, 0x8000), "");
    // One byte past 100 full blocks needs a 101st block and is refused, as are 101 blocks of 128
    // bytes.
    EXPECT_NE(CheckImageLayout(100u * 0x8000 + 1, 0x8000), "");
    EXPECT_NE(CheckImageLayout(101u * 128, 128), "");

    const std::vector<uint8_t> image(100 * 128, 2);
    const ParameterBlock block = BuildParameterBlock(image, 128, 0);
    EXPECT_EQ(Field(block, 0), 100u);
    EXPECT_EQ(DescriptorOf(block, 99).address, 99u * 128);
    // 128 bytes of 2 sum to 256.
    EXPECT_EQ(DescriptorOf(block, 99).checksum, 256u);
}

TEST(ParameterBlock, BlockSizesThatAreNotPositiveMultiplesOf128AreRefused) {
    for (const int32_t size : {0, -128, -32768, 1, 100, 129, 0x8001}) {
        EXPECT_NE(CheckImageLayout(1000, size), "") << size;
        EXPECT_NE(CheckImageLayout(0, size), "") << size;
    }
    // 0x7FFFFF80 is the largest positive int32 multiple of 128.
    for (const int32_t size : {128, 256, 0x8000, 0x7FFFFF80}) {
        EXPECT_EQ(CheckImageLayout(1000, size), "") << size;
    }
}

TEST(ParameterBlock, AddressesWrapAt32Bits) {
    const std::vector<uint8_t> image(256, 0);
    const ParameterBlock block = BuildParameterBlock(image, 128, 0xFFFFFF80u);
    // Block 1 lies at 0xFFFFFF80 + 128 = 0x100000000, which wraps to 0 in 32 bits.
    EXPECT_EQ(DescriptorOf(block, 1).address, 0u);
}

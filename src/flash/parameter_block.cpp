/*
 * Lays out and reads back the parameter block: a big-endian block count at offset 0, then from
 * offset 4 one 16-byte descriptor per block, for at most 100 blocks (4 + 16 × 100 = 1604 bytes).
 * CheckImageLayout must accept the image size and block size before BuildParameterBlock is called,
 * since the builder does not check them.
 */
#include "flash/parameter_block.h"

#include <algorithm>

namespace {

constexpr size_t kDescriptorOffset = 4;
constexpr size_t kLengthField = 4;
constexpr size_t kFlagField = 8;
constexpr size_t kChecksumField = 12;
constexpr uint32_t kDescriptorFlag = 1;
constexpr uint32_t kChecksumModulus = 65536;

void PutBigEndian(ParameterBlock& block, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        // Most significant byte first: i = 0 takes bits 24 to 31.
        block[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

uint32_t GetBigEndian(const ParameterBlock& block, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | block[offset + i];
    return value;
}

uint32_t Checksum(std::span<const uint8_t> bytes) {
    // Wrapping at 32 bits keeps the low 16 the same, so the sum is reduced once, at the end.
    uint32_t sum = 0;
    for (const uint8_t byte : bytes) sum += byte;
    // 300 bytes of 0xFF sum to 76500, which is stored as 10964.
    return sum % kChecksumModulus;
}

// Descriptor 99, the last one allowed, starts at 1588 and ends at the block's last byte.
size_t DescriptorAt(uint32_t index) { return kDescriptorOffset + kBlockDescriptorSize * index; }

}  // namespace

std::string CheckImageLayout(uint64_t imageSize, int32_t blockSize) {
    // Rejects zero, negative sizes and sizes that are not whole 128-byte packets.
    if (blockSize <= 0 || blockSize % static_cast<int32_t>(kImagePacketSize) != 0) {
        return "The BlockSize setting " + std::to_string(blockSize) +
               " is not a positive multiple of 128.";
    }
    // Rounded up: 1000 bytes in 256-byte blocks need 4 blocks; a size of 0 needs none, so a call
    // with 0 checks the block size alone.
    const uint64_t blocks =
        (imageSize + static_cast<uint64_t>(blockSize) - 1) / static_cast<uint64_t>(blockSize);
    if (blocks > kMaxImageBlocks) {
        return "The image of " + std::to_string(imageSize) + " bytes needs " +
               std::to_string(blocks) + " blocks of " + std::to_string(blockSize) +
               " bytes; the device accepts at most " + std::to_string(kMaxImageBlocks) + ".";
    }
    return {};
}

uint32_t ImageBlockCount(uint64_t imageSize, uint32_t blockSize) {
    return static_cast<uint32_t>((imageSize + blockSize - 1) / blockSize);
}

size_t PaddedImageSize(size_t imageSize) {
    // 129 bytes pad to 256; 0 stays 0.
    return (imageSize + kImagePacketSize - 1) / kImagePacketSize * kImagePacketSize;
}

ParameterBlock BuildParameterBlock(std::span<const uint8_t> image, uint32_t blockSize,
                                   uint32_t baseAddress) {
    ParameterBlock block{};
    const uint32_t count = ImageBlockCount(image.size(), blockSize);
    PutBigEndian(block, 0, count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t start = static_cast<size_t>(i) * blockSize;
        // The last block holds only what is left: 1000 bytes end with a 232-byte block.
        const size_t length = std::min<size_t>(blockSize, image.size() - start);
        const size_t at = DescriptorAt(i);
        // Addresses wrap at 32 bits, as the device's unsigned field does.
        PutBigEndian(block, at, baseAddress + i * blockSize);
        PutBigEndian(block, at + kLengthField, static_cast<uint32_t>(length));
        PutBigEndian(block, at + kFlagField, kDescriptorFlag);
        PutBigEndian(block, at + kChecksumField, Checksum(image.subspan(start, length)));
    }
    return block;
}

uint32_t ParameterBlockCount(const ParameterBlock& block) { return GetBigEndian(block, 0); }

uint32_t ParameterBlockLength(const ParameterBlock& block, uint32_t index) {
    return GetBigEndian(block, DescriptorAt(index) + kLengthField);
}

#pragma once
// The description of the image that answers "PARMS:": a big-endian block count and
// one 16-byte descriptor (address, length, 1, checksum) per block, in 1604 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr size_t kParameterBlockSize = 1604;
inline constexpr size_t kMaxImageBlocks = 100;
inline constexpr size_t kBlockDescriptorSize = 16;
inline constexpr size_t kImagePacketSize = 128;  // the XMODEM packet the image is padded to

using ParameterBlock = std::array<uint8_t, kParameterBlockSize>;

// Why an image of imageSize bytes cannot be cut into blocks of blockSize bytes that the
// parameter block can describe and XMODEM can send; empty when it can.
std::string CheckImageLayout(uint64_t imageSize, int32_t blockSize);

// Number of blocks of a valid layout (imageSize rounded up to whole blocks).
uint32_t ImageBlockCount(uint64_t imageSize, uint32_t blockSize);

// The file's bytes followed by zeros up to a multiple of 128.
size_t PaddedImageSize(size_t imageSize);

// Describes image (its unpadded bytes) for a layout that CheckImageLayout accepted.
ParameterBlock BuildParameterBlock(std::span<const uint8_t> image, uint32_t blockSize,
                                   uint32_t baseAddress);

// Read back from a parameter block.
uint32_t ParameterBlockCount(const ParameterBlock& block);
uint32_t ParameterBlockLength(const ParameterBlock& block, uint32_t index);

/*
 * Decodes the received parameter block and checks it against the blocks that followed.
 * DecodeParameterBlock reads a big-endian count and that many 16-byte descriptors (address,
 * length, a constant field and a checksum), requiring zeros after the last descriptor. CheckBlocks
 * then compares each descriptor with the base address, the block size and the bytes received, and
 * JoinImage concatenates the blocks cut to their lengths.
 */
#include "parameter_check.h"

#include <algorithm>

namespace {

constexpr size_t kPacketBytes = 128;
constexpr size_t kDescriptorBytes = 16;
constexpr size_t kCountBytes = 4;

uint32_t BigEndian32(const uint8_t* p) {
    // Most significant byte first: 00 00 01 02 reads as 258.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

size_t WholePackets(size_t length) {
    // Rounds up to whole 128-byte packets: 130 gives 256, and 0 gives 0.
    return (length + kPacketBytes - 1) / kPacketBytes * kPacketBytes;
}

std::string BlockError(size_t i, const std::string& what) {
    return "block " + std::to_string(i) + ": " + what;
}

}  // namespace

std::string DecodeParameterBlock(const std::vector<uint8_t>& bytes, ParameterBlock* out) {
    if (bytes.size() < kParameterBlockBytes) {
        return "parameter block of " + std::to_string(bytes.size()) + " bytes, expected " +
               std::to_string(kParameterBlockBytes);
    }
    ParameterBlock params;
    params.count = BigEndian32(bytes.data());
    // With at most 100 descriptors, 4 + 100 * 16 = 1604 bytes, so every descriptor read below lies
    // inside the size already checked.
    if (params.count > kMaxBlocks) {
        return "parameter block counts " + std::to_string(params.count) + " blocks, at most " +
               std::to_string(kMaxBlocks) + " fit";
    }
    for (uint32_t i = 0; i < params.count; ++i) {
        const uint8_t* d = bytes.data() + kCountBytes + i * kDescriptorBytes;
        params.blocks.push_back(
            {BigEndian32(d), BigEndian32(d + 4), BigEndian32(d + 8), BigEndian32(d + 12)});
    }
    size_t used = kCountBytes + params.count * kDescriptorBytes;
    auto rest = bytes.begin() + static_cast<std::ptrdiff_t>(kParameterBlockBytes);
    // Only the first 1604 bytes must be zero after the descriptors; the padding of the last packet
    // beyond them is not looked at.
    if (!std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(used), rest,
                     [](uint8_t b) { return b == 0; })) {
        return "parameter block has non-zero bytes after its last descriptor";
    }
    *out = params;
    return "";
}

uint32_t BlockChecksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum += data[i];
    // Only the low 16 bits are kept: a sum of 0x10005 gives 5.
    return sum & 0xFFFF;
}

std::string CheckBlocks(const ParameterBlock& params,
                        const std::vector<std::vector<uint8_t>>& blocks, uint32_t baseAddress,
                        uint32_t blockSize) {
    // Checked first, so params.blocks[i] exists for every block received.
    if (blocks.size() != params.count) {
        return std::to_string(blocks.size()) + " blocks received, parameter block counts " +
               std::to_string(params.count);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const BlockDescriptor& d = params.blocks[i];
        const bool last = i + 1 == blocks.size();
        // Blocks must lie back to back: with base 0x1000 and size 0x400, block 2 must be at
        // 0x1800.
        uint32_t address = baseAddress + static_cast<uint32_t>(i) * blockSize;
        if (d.address != address) return BlockError(i, "address " + std::to_string(d.address));
        // Every block but the last must be exactly blockSize long; the last may be shorter, but
        // not empty.
        if (last ? (d.length == 0 || d.length > blockSize) : d.length != blockSize) {
            return BlockError(i, "length " + std::to_string(d.length));
        }
        if (d.constant != 1) return BlockError(i, "third field " + std::to_string(d.constant));
        // The size must be the length rounded up to packets, which also keeps the checksum below
        // within the received bytes.
        if (blocks[i].size() != WholePackets(d.length)) {
            return BlockError(i, std::to_string(blocks[i].size()) + " bytes received for length " +
                                     std::to_string(d.length));
        }
        // The checksum covers only the first length bytes, so the padding of the last packet does
        // not count.
        if (d.checksum != BlockChecksum(blocks[i].data(), d.length)) {
            return BlockError(i, "checksum " + std::to_string(d.checksum) + ", bytes sum to " +
                                     std::to_string(BlockChecksum(blocks[i].data(), d.length)));
        }
    }
    return "";
}

std::vector<uint8_t> JoinImage(const ParameterBlock& params,
                               const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<uint8_t> image;
    for (size_t i = 0; i < blocks.size() && i < params.blocks.size(); ++i) {
        // Taking the smaller of the two keeps the copy inside a block that is shorter than its
        // descriptor's length.
        size_t length = std::min<size_t>(params.blocks[i].length, blocks[i].size());
        image.insert(image.end(), blocks[i].begin(),
                     blocks[i].begin() + static_cast<std::ptrdiff_t>(length));
    }
    return image;
}

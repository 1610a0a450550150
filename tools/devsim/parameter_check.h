#pragma once
// What the device checks before it reports success: the parameter block it received must
// describe exactly the blocks that followed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kParameterBlockBytes = 1604;
constexpr uint32_t kMaxBlocks = 100;

struct BlockDescriptor {
    uint32_t address = 0;
    uint32_t length = 0;
    uint32_t constant = 0;
    uint32_t checksum = 0;
};

struct ParameterBlock {
    uint32_t count = 0;
    std::vector<BlockDescriptor> blocks;
};

// Decodes the received bytes (a whole number of packets); returns an error text or "".
std::string DecodeParameterBlock(const std::vector<uint8_t>& bytes, ParameterBlock* out);

// The sum of the bytes modulo 65536.
uint32_t BlockChecksum(const uint8_t* data, size_t length);

// blocks[i] holds what the transfer for block i delivered (whole packets). Returns an error
// text or "" when count, addresses, lengths, constants and checksums all agree.
std::string CheckBlocks(const ParameterBlock& params,
                        const std::vector<std::vector<uint8_t>>& blocks, uint32_t baseAddress,
                        uint32_t blockSize);

// The image that the blocks make up, each cut to its length.
std::vector<uint8_t> JoinImage(const ParameterBlock& params,
                               const std::vector<std::vector<uint8_t>>& blocks);

/*
 * Checks the tag functions and the receive window against fixed byte strings, with no device or
 * clock involved. ClassifyTag, AlgorithmSuffix and BlockNumber each read a six-byte tag ending in
 * a colon. IsPlainSuffix judges a suffix on its own. CReceiveWindow is filled one byte at a time
 * and then read back as device text and tag.
 */
#include "flash/request_tag.h"

#include <gtest/gtest.h>

#include <string>

#include "flash/receive_window.h"

namespace {

// Points into the string without copying, so the string must outlive the pointer.
const uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Writes each character into the slot that ShiftForNextByte hands back, so the window moves once
// per byte, in the order the bytes arrive.
void Feed(CReceiveWindow& window, const std::string& text) {
    for (const char c : text) *window.ShiftForNextByte() = static_cast<uint8_t>(c);
}

}  // namespace

// "asing:" stands for the tail of "Erasing:". "PARMSX" shows that the closing colon is required.
// The six-byte zero string is built with an explicit length so that its zeros are kept.
TEST(RequestTag, ClassifiesTagsWithoutRegardToCase) {
    const struct {
        std::string tag;
        RequestKind kind;
    } cases[] = {
        {"PARMS:", RequestKind::Parameters},
        {"parms:", RequestKind::Parameters},
        {"ALGRM:", RequestKind::Algorithm},
        {"algrm:", RequestKind::Algorithm},
        {"AL509:", RequestKind::Algorithm},
        {"ALXYZ:", RequestKind::Algorithm},
        {"BL000:", RequestKind::Block},
        {"bl 42:", RequestKind::Block},
        {"ERROR:", RequestKind::DeviceError},
        {"MESSG:", RequestKind::DeviceMessage},
        {"ALLOK:", RequestKind::Success},
        {"allok:", RequestKind::Success},
        {"asing:", RequestKind::Unsupported},
        {std::string("\0\0\0OK:", 6), RequestKind::Unsupported},
        {"PARMSX", RequestKind::Unsupported},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyTag(Bytes(c.tag)), c.kind) << c.tag;
    }
}

// Only "ALGRM:" maps to "509". For any other "AL" tag the three characters after "AL" are the
// suffix, in the case they arrived in.
TEST(RequestTag, AlgorithmSuffixComesFromTheTag) {
    EXPECT_EQ(AlgorithmSuffix(Bytes("ALGRM:")), "509");
    EXPECT_EQ(AlgorithmSuffix(Bytes("algrm:")), "509");
    EXPECT_EQ(AlgorithmSuffix(Bytes("AL509:")), "509");
    EXPECT_EQ(AlgorithmSuffix(Bytes("ALXYZ:")), "XYZ");
    EXPECT_EQ(AlgorithmSuffix(Bytes("alxyz:")), "xyz");
}

// Dots alone are allowed ("a.b"). The length 3 keeps the zero byte that would otherwise end the
// string.
TEST(RequestTag, OnlySuffixesWithoutPathSeparatorsOrZerosArePlain) {
    EXPECT_TRUE(IsPlainSuffix("509"));
    EXPECT_TRUE(IsPlainSuffix("a.b"));
    EXPECT_FALSE(IsPlainSuffix("/.."));
    EXPECT_FALSE(IsPlainSuffix("..\\"));
    EXPECT_FALSE(IsPlainSuffix(std::string("X\0Y", 3)));
}

// A minus sign is refused even in "-00". All blanks, or a blank after a digit, name no number.
TEST(RequestTag, BlockNumberIsThreeDecimalCharactersWithBlanksOrAPlusBeforeThem) {
    const struct {
        std::string tag;
        std::optional<long> number;
    } cases[] = {
        {"BL000:", 0},
        {"BL042:", 42},
        {"BL 42:", 42},
        {"BL  7:", 7},
        {"BL+12:", 12},
        {"BL999:", 999},
        {"BL-01:", std::nullopt},
        {"BL-00:", std::nullopt},
        {"BL1x2:", std::nullopt},
        {"BL0#1:", std::nullopt},
        {"BLxyz:", std::nullopt},
        {"BL   :", std::nullopt},
        {"BL 4 :", std::nullopt},
        {std::string("BL\0\0\0:", 6), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BlockNumber(Bytes(c.tag)), c.number) << c.tag;
}

// 300 + 6 = 306 bytes go in, and 255 remain: 249 'x' followed by the tag.
TEST(ReceiveWindow, KeepsTheLast255BytesAndReadsTheTagFromThem) {
    CReceiveWindow window;
    window.Clear();
    Feed(window, std::string(300, 'x') + "MESSG:");
    EXPECT_TRUE(window.TagComplete());
    EXPECT_EQ(window.TagText(), "MESSG:");
    EXPECT_EQ(window.DeviceText(), std::string(249, 'x') + "MESSG:");
}

// A colon completes the tag, yet fewer than six bytes give empty tag text, and that tag classifies
// as Unsupported.
TEST(ReceiveWindow, ShortTagAfterAClearHasAnEmptyCommandText) {
    CReceiveWindow window;
    window.Clear();
    Feed(window, "OK:");
    EXPECT_TRUE(window.TagComplete());
    EXPECT_EQ(window.TagText(), "");
    EXPECT_EQ(window.DeviceText(), "OK:");
    EXPECT_EQ(ClassifyTag(window.Tag()), RequestKind::Unsupported);
}

// The explicit length 16 keeps the zero byte. Device text stops there, while the tag is still read
// from the end.
TEST(ReceiveWindow, DeviceTextStopsAtAZeroByteReceived) {
    CReceiveWindow window;
    window.Clear();
    Feed(window, std::string("lost\0tail ERROR:", 16));
    EXPECT_EQ(window.DeviceText(), "lost");
    EXPECT_EQ(window.TagText(), "ERROR:");
}

// What a child's events change about its port, read as the stream contract writes them.
#include "line/attempts/event_effects.h"

#include <gtest/gtest.h>

namespace {

// Each case is written as the raw JSON line the stream carries, parsed with Event::parse before
// ApplyEvent sees it.
EventEffect Apply(const std::string& line, PortSlot* slot) {
    return ApplyEvent(Event::parse(line), slot);
}

class EventEffects : public ::testing::Test {
  protected:
    // Every test starts from a Starting slot that holds one attempt, so attempts.back() is always
    // there for events to fill.
    void SetUp() override {
        slot.state = SlotState::Starting;
        slot.attempts.emplace_back();
    }
    PortSlot slot;
};

// Follows one run in stream order. program_start only records settings (None), and port_opened
// moves Starting to Waking and keeps the USB identity. run_start changes nothing, and
// handshake_done moves the slot to Flashing. A block request and progress come back as Shown.
TEST_F(EventEffects, AWholeRunMovesTheSlotAndFillsItsAttempt) {
    const std::string usb =
        R"("usb":{"vid":"0403","pid":"6001","serial":"A10KZP5Q","by_path":"/dev/serial/by-path/pci-0:1.2"})";
    EXPECT_EQ(Apply(R"({"v":1,"seq":0,"type":"program_start","port":"","settings":{
                        "block_size":256,"base_address":4294967040,"baud_rate":57600}})",
                    &slot),
              EventEffect::None);
    EXPECT_EQ(slot.attempts.back().blockSize, 256);
    EXPECT_EQ(slot.attempts.back().baseAddress, 4294967040);
    EXPECT_EQ(slot.attempts.back().baudRate, 57600);
    EXPECT_EQ(
        Apply(R"({"v":1,"seq":1,"type":"port_opened","port":"/dev/ttyUSB0",)" + usb + "}", &slot),
        EventEffect::StateChanged);
    EXPECT_EQ(slot.state, SlotState::Waking);
    EXPECT_EQ(slot.usb.serial, "A10KZP5Q");
    EXPECT_EQ(slot.usb.byPath, "/dev/serial/by-path/pci-0:1.2");
    EXPECT_EQ(Apply(R"({"type":"run_start"})", &slot), EventEffect::None);
    EXPECT_EQ(Apply(R"({"type":"handshake_done","pause_ms":2003})", &slot),
              EventEffect::StateChanged);
    EXPECT_EQ(slot.state, SlotState::Flashing);

    // The algorithm's request and transfer are applied without checking their effect; what matters
    // is that the request tag and the algorithm's file name are kept.
    Apply(R"({"type":"request","tag":"ALGRM:","kind":"algorithm"})", &slot);
    Apply(R"({"type":"transfer_start","what":"algorithm","file":"flash509.bin","bytes":3000})",
          &slot);
    EXPECT_EQ(slot.request, "ALGRM:");
    EXPECT_EQ(
        Apply(R"({"type":"request","tag":"BL001:","kind":"block","block":1,"blocks":3})", &slot),
        EventEffect::Shown);
    Apply(R"({"type":"transfer_start","what":"block","block":1,"blocks":3,"file":"source509.bin"})",
          &slot);
    // A percent of 53.6 is kept as 53, cut off rather than rounded.
    EXPECT_EQ(Apply(R"({"type":"progress","done":40000,"total":74604,"percent":53.6,"rate":18600})",
                    &slot),
              EventEffect::Shown);
    EXPECT_EQ(slot.block, 1);
    EXPECT_EQ(slot.blocks, 3);
    EXPECT_EQ(slot.percent, 53);
    EXPECT_EQ(slot.rate, 18600);

    // run_end fills the current attempt with code, why, summary, bytes and seconds, while its two
    // file names come from the earlier transfer_start events.
    Apply(
        R"j({"type":"run_end","result":"failed","stage":8,"detail":0,"code":2048,"exit_status":128,
              "meaning":"the device reported \"ERROR:\" (non-interactive)",
              "why":"The device reported an error: fault","summary":"Run failed, code 2048",
              "bytes":74604,"seconds":4.5})j",
        &slot);
    const AttemptRecord& a = slot.attempts.back();
    EXPECT_TRUE(a.runEnded);
    EXPECT_EQ(a.code, 2048);
    EXPECT_EQ(a.why, "The device reported an error: fault");
    EXPECT_EQ(a.summary, "Run failed, code 2048");
    EXPECT_EQ(a.bytes, 74604);
    EXPECT_EQ(a.seconds, 4.5);
    EXPECT_EQ(a.algorithmFile, "flash509.bin");
    EXPECT_EQ(a.imageFile, "source509.bin");
}

TEST_F(EventEffects, APortThatFailedKeepsItsErrnoNameAndSaysWhy) {
    // The why line is built from the event's port and reason, and the errno name is kept on the
    // attempt, where RetryCanHelp reads it.
    Apply(
        R"({"type":"port_failed","port":"/dev/ttyUSB9","errno_name":"ENOENT","reason":"device missing"})",
        &slot);
    EXPECT_EQ(slot.attempts.back().portErrno, "ENOENT");
    EXPECT_EQ(slot.attempts.back().why, "Cannot open the port /dev/ttyUSB9: device missing.");
}

TEST_F(EventEffects, AStopAskedForStaysShownUntilTheRunEnds) {
    // handshake_done would move a Starting slot to Flashing, but a Stopping slot stays Stopping
    // and the effect is None.
    slot.state = SlotState::Stopping;
    EXPECT_EQ(Apply(R"({"type":"handshake_done"})", &slot), EventEffect::None);
    EXPECT_EQ(slot.state, SlotState::Stopping);
}

// A field of the wrong JSON type leaves the slot's value as it was: -1 for percent and block, and
// no code. An event that is an array rather than an object changes nothing.
TEST_F(EventEffects, FieldsOfTheWrongTypeArePassedOver) {
    EXPECT_EQ(Apply(R"({"type":"progress","percent":"half","rate":null})", &slot),
              EventEffect::None);
    EXPECT_EQ(slot.percent, -1);
    Apply(R"({"type":"request","tag":7,"kind":"block","block":"2"})", &slot);
    EXPECT_EQ(slot.block, -1);
    Apply(R"({"type":"run_end","code":"2048","usb":"none"})", &slot);
    EXPECT_FALSE(slot.attempts.back().code);
    EXPECT_EQ(ApplyEvent(Event::array(), &slot), EventEffect::None);
}

}  // namespace

// The link's XMODEM sender and receiver against lrzsz's rx and sx, an independent
// implementation, over a pseudo-terminal and a paced line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "link/serial_link.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "pty_pair.h"
#include "support/paced_relay.h"
#include "support/xmodem_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fast enough for a short suite, paced so that the peer sees a line, not a pipe.
constexpr LineTiming kTestLine{115200.0, 0};
// How long each test waits for rx or sx to exit after the transfer.
constexpr int kPeerExitLimitMs = 10000;
constexpr const char* kReceiver = "/usr/bin/rx";
constexpr const char* kSender = "/usr/bin/sx";

// The link on a pty; the peer on pipes fed by the relay. rx purges its input right after
// each answer it writes; a terminal would let that purge swallow our next packet, a pipe
// cannot be purged.
class PeerLine : public testing::Test {
  protected:
    // A directory per process id keeps parallel runs apart; the peer runs in it, so its file names
    // are relative.
    void SetUp() override {
        m_directory = std::filesystem::path(testing::TempDir()) /
                      ("link_interop_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_directory);
        m_pty = std::make_unique<CPtyPair>();
        m_link = std::make_unique<CSerialLink>(CreateSerialDevice(), m_pty->SlavePath(), 115200,
                                               nullptr, nullptr, SystemClock());
        // The link opens the pty's slave by its path at 115200 baud; an open failure stops the
        // test with its reason.
        ASSERT_TRUE(m_link->IsOpen()) << m_link->LastOpenFailure().reason;
        // O_CLOEXEC keeps these pipes out of any other child started meanwhile; StartPeer hands
        // the peer its ends through ChildLaunch.
        ASSERT_EQ(pipe2(m_toPeer, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(m_fromPeer, O_CLOEXEC), 0);
        // The relay carries bytes between the pty's master and the peer's pipes at the pace of
        // kTestLine.
        m_relay = std::make_unique<CPacedRelay>(m_pty->Master(), m_pty->Master(), m_fromPeer[0],
                                                m_toPeer[1], kTestLine);
    }

    void TearDown() override {
        // Peer and relay go first, before the pipe ends they use are closed; the link goes before
        // the pty whose slave it opened.
        m_peer.reset();
        m_relay.reset();
        for (int fd : {m_toPeer[0], m_toPeer[1], m_fromPeer[0], m_fromPeer[1]}) {
            if (fd >= 0) close(fd);
        }
        m_link.reset();
        m_pty.reset();
        std::filesystem::remove_all(m_directory);
    }

    void StartPeer(const std::vector<std::string>& argv) {
        ChildLaunch peer;
        peer.argv = argv;
        peer.workingDir = m_directory.string();
        // The peer reads what the relay writes into m_toPeer and writes into m_fromPeer for the
        // relay to read.
        peer.stdinFd = m_toPeer[0];
        peer.stdoutFd = m_fromPeer[1];
        peer.stderrToNull = true;
        m_peer = std::make_unique<CChildProcess>();
        ASSERT_EQ(m_peer->Start(peer), "");
        // Once the child holds these ends, closing ours leaves it their only holder, so the
        // relay's end of m_fromPeer reaches end of file when the peer exits; -1 stops TearDown
        // closing them again.
        close(m_toPeer[0]);
        close(m_fromPeer[1]);
        m_toPeer[0] = m_fromPeer[1] = -1;
    }

    std::string PathOf(const std::string& name) const { return (m_directory / name).string(); }

    std::filesystem::path m_directory;
    std::unique_ptr<CPtyPair> m_pty;
    std::unique_ptr<CSerialLink> m_link;
    int m_toPeer[2] = {-1, -1};
    int m_fromPeer[2] = {-1, -1};
    std::unique_ptr<CPacedRelay> m_relay;
    std::unique_ptr<CChildProcess> m_peer;
};

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that could not be opened reads as empty.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What arrives is the data, then the sender's pad up to a whole packet.
void ExpectDataThenPad(const Bytes& received, const Bytes& data, uint8_t pad) {
    // Whole packets, rounded up: 129 bytes arrive as 256, 0 bytes as none.
    const size_t packets = (data.size() + 127) / 128;
    ASSERT_EQ(received.size(), packets * 128);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), received.begin()));
    EXPECT_TRUE(std::all_of(received.begin() + static_cast<long>(data.size()), received.end(),
                            [pad](uint8_t byte) { return byte == pad; }));
}

class SendToRx : public PeerLine, public testing::WithParamInterface<std::tuple<size_t, bool>> {};

TEST_P(SendToRx, DeliversTheDataWhole) {
    const auto [length, crc] = GetParam();
    const Bytes data = ref::Pattern(length);
    std::vector<std::string> argv = {kReceiver, "-X", "-q"};
    // -c has rx request CRC packets; without it the transfer uses checksums.
    if (crc) argv.push_back("-c");
    argv.push_back("received.bin");
    StartPeer(argv);

    // The link's result alone does not prove delivery; the peer's exit status and the file are
    // checked after it.
    EXPECT_EQ(m_link->SendXmodemBuffer(data.data(), static_cast<int32_t>(data.size())), LINK_OK);

    EXPECT_EQ(m_peer->Wait(kPeerExitLimitMs).status, 0);
    // The link's sender pads with FILL.
    ExpectDataThenPad(ReadFile(PathOf("received.bin")), data, ref::FILL);
}

class ReceiveFromSx : public PeerLine, public testing::WithParamInterface<size_t> {};

TEST_P(ReceiveFromSx, TakesTheDataWhole) {
    const Bytes data = ref::Pattern(GetParam());
    std::ofstream(PathOf("sent.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    StartPeer({kSender, "-X", "-q", "sent.bin"});
    // Room for the data and sx's padding of the last packet: 129 bytes arrive as 256, within 385.
    Bytes destination(data.size() + 256);

    const ReceiveResult result = m_link->ReceiveXmodem(destination.data(), destination.size());

    EXPECT_EQ(result.end, ReceiveEnd::Eot);
    destination.resize(result.bytes);
    // sx pads with PEER_FILL, so the expected tail differs from the send direction.
    ExpectDataThenPad(destination, data, ref::PEER_FILL);
    EXPECT_EQ(m_peer->Wait(kPeerExitLimitMs).status, 0);
}

// 0 is an empty transfer, 127 to 129 sit around one packet's edge, and 70000 bytes need 547
// packets, so numbering wraps past 255 twice.
const size_t kLengths[] = {0, 1, 127, 128, 129, 70000};

INSTANTIATE_TEST_SUITE_P(Lengths, SendToRx,
                         testing::Combine(testing::ValuesIn(kLengths), testing::Bool()),
                         [](const auto& test) {
                             // Gives names such as 129BytesCrc.
                             return std::to_string(std::get<0>(test.param)) +
                                    (std::get<1>(test.param) ? "BytesCrc" : "BytesChecksum");
                         });

INSTANTIATE_TEST_SUITE_P(Lengths, ReceiveFromSx, testing::ValuesIn(kLengths),
                         [](const auto& test) { return std::to_string(test.param) + "Bytes"; });

}  // namespace

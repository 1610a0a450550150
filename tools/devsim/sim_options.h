#pragma once
// Command-line options of the simulated Tarnwick.

#include <cstdint>
#include <string>
#include <vector>

// Scripted behaviours: each one is the normal flash dialogue with one twist.
enum class Scenario {
    Success,
    Messg,           // a "MESSG:" with a line of text before it, after the algorithm
    Error,           // "ERROR:" before the algorithm request
    Unsupported,     // an unknown tag before the algorithm request
    Silent,          // says nothing after the handshake
    Can,             // cancels the parameter transfer with CAN
    Nak,             // refuses one packet of the parameter transfer a number of times
    ParmsFirst,      // asks for the parameters before the algorithm
    OutOfRange,      // asks for a block number that the parameter block does not have
    Suffix,          // asks for the algorithm with a tag of its own ("AL" + suffix)
    Lowercase,       // every tag in lower case
    Vanish,          // closes its end of the line in the middle of the parameter transfer
    EndlessTalk,     // prints without end, from the command on (or from the port's opening)
    StrayAck,        // sends an ACK before its first "C" of the algorithm transfer
    MalformedBlock,  // after the parameters, asks for a block with a malformed tag
    Hangup,          // closes the line in the middle of the transfer of block 0
    VerifyFail,      // finds the flashed image bad and reports it with "ERROR:"
    Mute,            // asks for the algorithm, then never answers the transfer
    Trickle,         // a byte now and then after the handshake, and never a request
    MessgLoop,       // the same "MESSG:" again and again after the handshake, nothing else
};

struct SimOptions {
    std::string port;      // a port to open; empty: create a pseudo-terminal
    std::string linkPath;  // a symbolic link to create for the pseudo-terminal
    Scenario scenario = Scenario::Success;
    // Sessions after the first, one per host that opens the port again once the last closed it.
    std::vector<Scenario> thenScenarios;
    bool checksum = false;      // ask for transfers with NAK (checksum mode) instead of "C"
    bool echo = false;          // echo the handshake's characters
    bool blankNumbers = false;  // block tags "BL  0:" instead of "BL000:"
    bool sayRequests = false;   // a "REQUEST <tag>" line on standard output per tag sent
    int naks = 3;
    std::string suffix = "GRM";  // the algorithm tag is "AL" + suffix + ":"
    uint32_t baseAddress = 0x1000000;
    uint32_t blockSize = 0x8000;
    std::string expectAlgorithm;  // files whose bytes the transfers must carry
    std::string expectImage;
    double byteRate = 0;  // bytes per second in each direction; 0: as fast as the line goes
    bool answerVersion = false;
    std::string versionAnswer;  // sent for every "\rVER\r" query
    int connectTimeoutMs = 60000;
    int lingerMs = 30000;             // how long to wait at the end for the host to close the port
    bool talkFromOpen = false;        // endless-talk: from the host's first byte on
    std::string blockTag = "BLabc:";  // malformed-block: the tag asked with
    int hangupAfter = 1;              // hangup: packets of block 0 accepted before it
    int trickleMs = 1000;             // trickle: the time between two bytes
    int messgMs = 0;                  // messg-loop: the time between two messages
};

struct ParsedOptions {
    SimOptions options;
    bool help = false;
    std::string error;  // non-empty when the command line is wrong
};

ParsedOptions ParseSimOptions(const std::vector<std::string>& args);
std::string SimUsage();
const char* ScenarioName(Scenario scenario);
// "\r", "\n", "\t", "\\" and "\xHH" in text become the bytes they stand for.
std::string UnescapeText(const std::string& text, std::string* error);

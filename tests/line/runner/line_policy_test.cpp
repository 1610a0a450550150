// The runner's policy over fake children, records and a fake clock: what starts when, what
// an ending leaves, and the order of a stop. Each case plays steps and reads the trace of
// what the policy did to its children and its records.
#include "line/runner/line_policy.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <memory>
#include <set>

namespace {

// Time moves only when a Wait step moves it; it starts at 100, and UtcNow is just "t" plus that
// number.
class CFakeClock final : public ILineClock {
  public:
    double Now() const override { return now; }
    std::string UtcNow() const override { return "t" + std::to_string(now); }
    double now = 100;
};

using Trace = std::vector<std::string>;

// Children that only say what was asked of them; the steps play their endings.
class CFakeChildren final : public IChildSet {
  public:
    // Each child starts at once and ends only when a step says so; a port in cannotStart fails
    // with that reason and adds no trace line.
    CFakeChildren(Trace& trace, int jobs) : m_trace(trace), m_jobs(jobs) {}

    ChildStarted Start(size_t slot, const std::string& port, ChildOutputs /*outputs*/) override {
        if (cannotStart.contains(port)) return {-1, "cannot start a process: no room"};
        // Only the last part of the port is traced: "/w/a" gives "a", while a plain "a" has no
        // '/', so rfind gives npos, npos + 1 wraps to 0, and the whole name is kept.
        m_trace.push_back("start " + port.substr(port.rfind('/') + 1));  // a station's "/w/a"
        live.insert(slot);
        // Checked at each start, so more live children than the job limit fails the case that
        // caused it.
        EXPECT_LE(live.size(), static_cast<size_t>(m_jobs)) << "the job limit was exceeded";
        // The pid is 1000 plus the slot index, never the -1 a failed start returns.
        return {static_cast<int>(1000 + slot), ""};
    }
    void Stop(size_t slot, StopForce force) override {
        // names.at throws for a slot that no Turn has named yet.
        m_trace.push_back(std::string(force == StopForce::Hard ? "kill " : "stop ") +
                          names.at(slot));
    }

    std::set<std::string> cannotStart;  // ports
    // Play removes a child from live before the policy hears it ended, so the job-limit check sees
    // the freed place.
    std::set<size_t> live;
    std::map<size_t, std::string> names;

  private:
    Trace& m_trace;
    int m_jobs;
};

class CFakeRecords final : public IAttemptRecords {
  public:
    explicit CFakeRecords(Trace& trace) : m_trace(trace) {}
    std::string Open(const PortSlot& slot, int /*count*/, AttemptFiles* /*files*/,
                     ChildOutputs* /*outputs*/) override {
        return cannotOpen.contains(slot.port) ? "cannot create " + slot.port + "/1.log" : "";
    }
    void TakeHashes(AttemptRecord* /*attempt*/) override {}
    std::string Record(const PortSlot& slot, const AttemptRecord& a) override {
        // Each row is traced as "row", the slot, the attempt number and the result name, e.g. "row
        // a 2 ok".
        m_trace.push_back("row " + slot.slot + " " + std::to_string(a.number) + " " +
                          ResultName(a.result));
        return "";
    }
    std::set<std::string> cannotOpen;

  private:
    Trace& m_trace;
};

class CQuietView final : public ILineView {
  public:
    int Refresh(double /*now*/) override { return -1; }
};

// A station's devices as its slots see them, with the test's hands on the sockets.
class CTestStation final : public IDeviceSource {
  public:
    // Slots wait kSettle seconds after a device appears, and every device gets an empty USB
    // identity.
    CTestStation()
        : m_slots(StationRules{kSettle, false, {}},
                  [](const std::string&) { return UsbIdentity{}; }) {}
    // No descriptor to poll: the steps drive each Update through Turn.
    int Fd() const override { return -1; }
    int WaitMs(double now) const override { return m_slots.WaitMs(now); }
    StationChanges Update(double now, std::vector<PortSlot>* slots) override {
        return m_slots.Update(present, now, slots);
    }
    // The slots learn, by device path, whether the board was still plugged when its child ended.
    void NoteEnding(size_t index, const PortSlot& slot, AttemptRecord* attempt) const override {
        bool there = false;
        for (const SeenDevice& seen : present) there |= seen.path == slot.port;
        m_slots.NoteEnding(index, there, attempt);
    }
    bool Endless() const override { return true; }

    static constexpr double kSettle = 1.0;
    std::vector<SeenDevice> present;

  private:
    CStationSlots m_slots;
};

struct Step {
    enum class Kind {
        Flashed,
        Exit,
        Signal,
        Says,
        Wait,
        StopSignal,
        FinishSignal,
        Plug,
        Unplug
    } kind;
    std::string port;
    int value = 0;
    std::string text;  // an event line; a device node
};

// Its stream says the run succeeded, and it exits with status 0.
Step Flashed(const std::string& port) { return {Step::Kind::Flashed, port, 0, ""}; }
Step Exits(const std::string& port, int status) { return {Step::Kind::Exit, port, status, ""}; }
Step Killed(const std::string& port, int signal) { return {Step::Kind::Signal, port, signal, ""}; }
Step Says(const std::string& port, const std::string& line) {
    return {Step::Kind::Says, port, 0, line};
}
Step After(int ms) { return {Step::Kind::Wait, "", ms, ""}; }
Step StopAsked() { return {Step::Kind::StopSignal, "", 0, ""}; }
Step FinishAsked() { return {Step::Kind::FinishSignal, "", 0, ""}; }
Step Plugged(const std::string& name) { return {Step::Kind::Plug, name, 0, ""}; }
Step Unplugged(const std::string& name) { return {Step::Kind::Unplug, name, 0, ""}; }

// Event lines a child prints before exiting with kPortFailed; after the busy one the port is
// retried with a delay, after the missing one it is not, as the cases show.
const std::string kBusy = R"({"type":"port_failed","errno_name":"EBUSY","reason":"busy"})";
const std::string kMissing = R"({"type":"port_failed","errno_name":"ENOENT","reason":"gone"})";
constexpr int kDeviceError = 128;  // a retry can help
constexpr int kFileMissing = 78;   // a retry cannot
constexpr int kPortFailed = 17;

struct PolicyCase {
    const char* name;
    PolicySetup setup;
    std::vector<std::string> ports;  // empty: a station, its devices plugged by the steps
    std::set<std::string> cannotStart;
    std::vector<Step> steps;
    Trace trace;           // what the policy did, in order
    std::string states;    // the slots' states at the end
    bool finished = true;  // the line has ended
    // Checked only when the case does not finish.
    int waitMs = -1;       // how long the loop may sleep at the end
};

class CPolicyRun {
  public:
    // m_policy is the last member, so the trace, slots, clock, fakes and m_station it uses are
    // built before it; fixed ports are added after it is built but before Begin, and the first
    // Turn starts the first ports before any step plays.
    explicit CPolicyRun(const PolicyCase& c)
        : m_children(m_trace, c.setup.jobs),
          m_records(m_trace),
          m_station(c.ports.empty()),
          m_policy(c.setup, m_slots,
                   PolicyParts{m_children, Devices(), m_records, m_clock, m_view}) {
        for (const std::string& port : c.ports) {
            PortSlot& slot = m_slots.emplace_back();
            slot.port = slot.slot = port;
        }
        m_children.cannotStart = c.cannotStart;
        m_policy.Begin();
        Turn(false);
    }

    void Play(const Step& step) {
        switch (step.kind) {
            case Step::Kind::Flashed:
                // A flash is a run_end ok event followed by a plain exit, its status 0 taken from
                // step.value.
                m_policy.EventLine(Index(step.port), R"({"type":"run_end","result":"ok"})");
                [[fallthrough]];
            case Step::Kind::Exit:
            case Step::Kind::Signal:
                // Removed before ChildEnded so a child started in the same turn finds the freed
                // place.
                m_children.live.erase(Index(step.port));
                m_policy.ChildEnded(Index(step.port),
                                    {step.kind == Step::Kind::Signal, step.value});
                break;
            case Step::Kind::Says:
                m_policy.EventLine(Index(step.port), step.text);
                break;
            case Step::Kind::Wait:
                // Milliseconds to the clock's seconds: After(999) moves 100 to 100.999.
                m_clock.now += step.value / 1000.0;
                break;
            case Step::Kind::StopSignal:
                m_policy.StopAsked();
                break;
            case Step::Kind::FinishSignal:
                m_policy.FinishAsked();
                break;
            case Step::Kind::Plug:
                // The device path is "/w/" plus the name, which Start traces back as just the
                // name; unplug removes by the same path.
                m_stationDevices.present.push_back({"/w/" + step.port, "/dev/pts/" + step.port});
                break;
            case Step::Kind::Unplug:
                std::erase_if(m_stationDevices.present,
                              [&](const SeenDevice& d) { return d.path == "/w/" + step.port; });
                break;
        }
        // The station is read again only after a plug or unplug; other steps turn the policy with
        // no device change.
        Turn(step.kind == Step::Kind::Plug || step.kind == Step::Kind::Unplug);
    }

    const Trace& TraceSoFar() const { return m_trace; }
    std::string States() const {
        std::string states;
        for (const PortSlot& slot : m_slots) {
            if (!states.empty()) states += ", ";
            states += slot.slot + " " + SlotStateName(slot.state);
        }
        return states;
    }
    CLinePolicy& Policy() { return m_policy; }

  private:
    IDeviceSource& Devices() {
        if (m_station) return m_stationDevices;
        return m_fixed;
    }
    void Turn(bool devicesReady) {
        m_policy.Turn(devicesReady);
        // Names are refreshed after each turn, as a station's slots appear during Update, so Stop
        // can trace them.
        for (size_t i = 0; i < m_slots.size(); ++i) m_children.names[i] = m_slots[i].slot;
    }
    // An unknown port fails the case and falls back to slot 0 so the rest still plays.
    size_t Index(const std::string& port) const {
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].slot == port) return i;
        }
        ADD_FAILURE() << "no slot " << port;
        return 0;
    }

    Trace m_trace;
    std::vector<PortSlot> m_slots;
    CFakeClock m_clock;
    CFakeChildren m_children;
    CFakeRecords m_records;
    CQuietView m_view;
    CFixedPorts m_fixed;
    CTestStation m_stationDevices;
    bool m_station;
    CLinePolicy m_policy;
};

// jobs is how many children may run at once, retries the extra attempts a port may get, and
// firstRetryDelay is in seconds.
PolicySetup Setup(int jobs, int retries, double firstRetryDelay) {
    PolicySetup setup;
    setup.jobs = jobs;
    setup.retries = retries;
    setup.firstRetryDelay = firstRetryDelay;
    return setup;
}

// Two retries and no delay, yet the refusal text fails every attempt before its child starts.
PolicySetup Refusing(const std::string& why) {
    PolicySetup setup = Setup(1, 2, 0);
    setup.refusal = [why] { return why; };
    return setup;
}

// In the busy case the 1 s first delay doubles: 999 ms is not enough and one more starts it, then
// 2 s, then 4 s, so three retries make four attempts. In the waiting-retry case the clock never
// moves, so the line is unfinished with 1000 ms to wait. In the finish case b's retry still runs
// while a's queued retry and c never start. A flashed station board is not flashed again while
// plugged, even after 5 s, and after a replug its attempt number is back at 1.
const std::vector<PolicyCase> kCases = {
    {"the job limit holds and ports start in queue order",
     Setup(2, 0, 0),
     {"a", "b", "c", "d"},
     {},
     {Flashed("b"), Flashed("a"), Exits("c", kDeviceError), Flashed("d")},
     {"start a", "start b", "row b 1 ok", "start c", "row a 1 ok", "start d", "row c 1 failed",
      "row d 1 ok"},
     "a ok, b ok, c failed, d ok"},
    {"a retry goes behind the ports still waiting, only where it can help",
     Setup(1, 2, 0),
     {"a", "b", "c"},
     {},
     {Exits("a", kDeviceError), Exits("b", kFileMissing), Says("c", kMissing),
      Exits("c", kPortFailed), Flashed("a")},
     {"start a", "row a 1 failed", "start b", "row b 1 failed", "start c", "row c 1 failed",
      "start a", "row a 2 ok"},
     "a ok, b failed, c failed"},
    {"retries after a busy port wait 1, 2 then 4 s",
     Setup(2, 3, 1.0),
     {"a"},
     {},
     {Says("a", kBusy), Exits("a", kPortFailed), After(999), After(1), Says("a", kBusy),
      Exits("a", kPortFailed), After(1999), After(1), Says("a", kBusy), Exits("a", kPortFailed),
      After(3999), After(1), Says("a", kBusy), Exits("a", kPortFailed)},
     {"start a", "row a 1 failed", "start a", "row a 2 failed", "start a", "row a 3 failed",
      "start a", "row a 4 failed"},
     "a failed"},
    {"a waiting retry does not hold the ports behind it",
     Setup(1, 1, 1.0),
     {"a", "b"},
     {},
     {Exits("a", kDeviceError), Flashed("b")},
     {"start a", "row a 1 failed", "start b", "row b 1 ok"},
     "a queued, b ok",
     false,
     1000},
    {"a stop keeps the queued ports' last ending and stops the running children",
     Setup(1, 1, 0),
     {"a", "b", "c"},
     {},
     {Exits("a", kDeviceError), StopAsked(), Killed("b", SIGTERM)},
     {"start a", "row a 1 failed", "start b", "stop b", "row b 1 stopped"},
     "a failed, b stopped, c not started"},
    {"a second stop stops them hard",
     Setup(2, 0, 0),
     {"a", "b"},
     {},
     {StopAsked(), Exits("a", 96), StopAsked(), Killed("b", SIGKILL)},
     {"start a", "start b", "stop a", "stop b", "row a 1 stopped", "kill b", "row b 1 stopped"},
     "a stopped, b stopped"},
    {"a child that cannot start is recorded, and the next port starts",
     Setup(1, 2, 0),
     {"a", "b"},
     {"a"},
     {Flashed("b")},
     {"row a 1 failed", "start b", "row b 1 ok"},
     "a failed, b ok"},
    {"a refusal fails each attempt before its child starts",
     Refusing("a file differs from its approved hash"),
     {"a", "b"},
     {},
     {},
     {"row a 1 failed", "row b 1 failed"},
     "a failed, b failed"},
    {"asked to finish, the running boards end, their retries too, and nothing new starts",
     Setup(1, 1, 0),
     {"a", "b", "c"},
     {},
     {Exits("a", kDeviceError), FinishAsked(), Exits("b", kDeviceError), Flashed("b")},
     {"start a", "row a 1 failed", "start b", "row b 1 failed", "start b", "row b 2 ok"},
     "a failed, b ok, c not started"},
    {"a station that finishes looks for no new board",
     Setup(4, 0, 0),
     {},
     {},
     {Plugged("a"), After(1000), FinishAsked(), Plugged("b"), After(1000), Flashed("a")},
     {"start a", "row a 1 ok"},
     "a ok"},
    {"a station's slot is armed again once its board is gone",
     Setup(4, 0, 0),
     {},
     {},
     {Plugged("a"), After(1000), Flashed("a"), After(5000), Unplugged("a"), Plugged("a"),
      After(1000), Exits("a", kDeviceError), StopAsked()},
     {"start a", "row a 1 ok", "start a", "row a 1 failed"},
     "a failed"},
};

// Each case gets its own run, so its fakes and trace start empty; WaitMs is asked only of a line
// that has not finished.
TEST(LinePolicy, PlaysEachCase) {
    for (const PolicyCase& c : kCases) {
        CPolicyRun run(c);
        for (const Step& step : c.steps) run.Play(step);
        EXPECT_EQ(run.TraceSoFar(), c.trace) << c.name;
        EXPECT_EQ(run.States(), c.states) << c.name;
        EXPECT_EQ(run.Policy().Finished(), c.finished) << c.name;
        if (c.finished) continue;
        EXPECT_EQ(run.Policy().WaitMs(), c.waitMs) << c.name;
    }
}

TEST(LinePolicy, AChildThatCannotStartIsAProblemWithItsReason) {
    // Index 6 is the case whose port a cannot start; its reason comes back prefixed by the slot
    // name.
    PolicyCase c = kCases[6];
    CPolicyRun run(c);
    ASSERT_EQ(run.Policy().Problems(),
              std::vector<std::string>{"a: cannot start a process: no room"});
}

}  // namespace

#include "line/runner/line_runner.h"

#include <cstdio>

#include "line/children/child_spawn.h"
#include "line/children/process_children.h"
#include "line/children/process_loop.h"
#include "line/runner/line_clock.h"
#include "line/runner/line_policy.h"
#include "line/runner/line_records.h"

namespace {

// A retry waits this long, each later one of the same device twice the one before: what made
// a run fail (a port another program holds, a device still starting) may pass meanwhile.
constexpr double kFirstRetryDelaySeconds = 1.0;

// Standard output waited on only while the view has text its reader has not taken.
class COutputWatch {
  public:
    COutputWatch(CProcessLoop& loop, COutputQueue& output) : m_loop(loop), m_output(output) {}
    ~COutputWatch() { m_loop.Unwatch(m_token); }
    COutputWatch(const COutputWatch&) = delete;
    COutputWatch& operator=(const COutputWatch&) = delete;

    // Before each wait.
    void Follow() {
        const bool waiting = !m_output.Empty();
        if (waiting == m_watched) return;
        m_watched = waiting;
        if (!waiting) {
            m_loop.Unwatch(m_token);
            m_token = 0;
            return;
        }
        m_token = m_loop.Watch(m_output.Fd(), CProcessLoop::kWritable, [this] { m_output.Pump(); });
        // A file or /dev/null cannot be waited on; it takes everything at once.
        if (m_token == 0) m_output.Pump();
        m_watched = m_token != 0;
    }

  private:
    CProcessLoop& m_loop;
    COutputQueue& m_output;
    CProcessLoop::Token m_token = 0;
    bool m_watched = false;
};

}  // namespace

CLineRunner::CLineRunner(LineSetup setup, std::vector<PortSlot>& slots,
                         const LineServices& services)
    : m_setup(std::move(setup)), m_slots(slots), m_services(services) {}

bool CLineRunner::Run() {
    CProcessLoop loop;
    std::vector<std::string> arguments{"noninteractive",
                                       "--events=fd:" + std::to_string(kEventsFd)};
    if (!m_setup.workFolder.empty()) arguments.push_back("--dir=" + m_setup.workFolder);
    const ChildProgram program{
        {m_setup.program}, arguments, m_setup.env, m_services.signals.MaskBefore()};
    CProcessChildren children(loop, m_services.fifos, program);
    CLineRecords records(m_setup.station, m_services.settings, m_services.folder,
                         m_services.journal);
    const CSystemClock clock;
    PolicySetup policySetup{m_setup.jobs, m_setup.retries, kFirstRetryDelaySeconds,
                            m_setup.refusal};
    policySetup.units = m_services.units;
    policySetup.recipeName = m_setup.recipeName;
    policySetup.recipeVersion = m_setup.recipeVersion;
    CLinePolicy policy(std::move(policySetup), m_slots,
                       PolicyParts{children, m_services.devices, records, clock, m_services.view});
    children.Deliver(&policy);

    bool devicesReady = false;
    CProcessLoop::Token devicesWatch = 0;
    if (m_services.devices.Fd() >= 0) {
        devicesWatch = loop.Watch(m_services.devices.Fd(), CProcessLoop::kReadable,
                                  [&devicesReady] { devicesReady = true; });
    }
    const CProcessLoop::Token signalsWatch =
        loop.Watch(m_services.signals.Fd(), CProcessLoop::kReadable, [&] {
            for (int signal : m_services.signals.Take()) {
                if (signal == SIGWINCH) m_services.view.Resized();
                // A child's ending comes through its own descriptor.
                if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) policy.StopAsked();
                if (signal == SIGUSR1) policy.FinishAsked();
            }
            // A line that stops or finishes looks for no more devices.
            if (policy.Stopping() || policy.Finishing())
                loop.Unwatch(std::exchange(devicesWatch, 0));
        });
    COutputWatch outputWatch(loop, m_services.output);
    // The scans, read as they come; a source that ended (standard input closed) is let go.
    std::vector<CProcessLoop::Token> scanWatches;
    CScanInput* scans = m_services.scans;
    for (size_t i = 0; scans != nullptr && i < scans->Count(); ++i) {
        scanWatches.push_back(loop.Watch(scans->Fd(i), CProcessLoop::kReadable,
                                         [&policy, scans, i] { policy.Scanned(scans->Read(i)); }));
    }

    policy.Begin();
    std::fputs(m_setup.watchingText.c_str(), stderr);
    for (;;) {
        policy.Turn(std::exchange(devicesReady, false));
        if (policy.Finished()) break;
        const int timeout = policy.WaitMs();
        outputWatch.Follow();
        loop.Wait(timeout);
        for (size_t i = 0; i < scanWatches.size(); ++i) {
            if (scans->Ended(i)) loop.Unwatch(std::exchange(scanWatches[i], 0));
        }
    }
    for (CProcessLoop::Token& watch : scanWatches) loop.Unwatch(watch);
    loop.Unwatch(signalsWatch);
    loop.Unwatch(devicesWatch);
    m_services.view.Finish(clock.Now());
    m_problems = policy.Problems();
    return policy.Stopping();
}

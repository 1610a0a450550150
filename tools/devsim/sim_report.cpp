/*
 * Prints a SimReport as one key=value line per field, one line per transfer, and figures on the
 * host's answer times. It ends with the result line and a flush.
 */
#include "sim_report.h"

#include <algorithm>

namespace {

// Works on a copy because nth_element reorders it, which leaves answer_us in its original order.
// With an even count it returns the upper of the two middle values, so {5,1,9,3} gives 5; with no
// values it returns -1.
int64_t Median(std::vector<int64_t> values) {
    if (values.empty()) return -1;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

int64_t Largest(const std::vector<int64_t>& values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

}  // namespace

void PrintReport(const SimReport& r, std::ostream& out) {
    out << "port=" << r.port << '\n';
    out << "scenario=" << r.scenario << '\n';
    out << "mode=" << r.mode << '\n';
    out << "handshake=" << r.handshake << '\n';
    out << "pause_ms=" << r.pauseMs << '\n';
    for (size_t i = 0; i < r.transfers.size(); ++i) {
        const TransferRecord& t = r.transfers[i];
        // Transfers are numbered from 1, and each line holds the tag as sent, the end's name and
        // the byte count.
        out << "transfer." << i + 1 << '=' << t.tag << ' ' << TransferEndName(t.end) << ' '
            << t.bytes << '\n';
    }
    out << "algorithm_bytes=" << r.algorithmBytes << '\n';
    out << "algorithm=" << r.algorithm << '\n';
    out << "params=" << r.params << '\n';
    out << "blocks=" << r.blocks << '\n';
    out << "image_bytes=" << r.imageBytes << '\n';
    out << "image=" << r.image << '\n';
    out << "refusals_sent=" << r.refusalsSent << '\n';
    out << "version_queries=" << r.versionQueries << '\n';
    out << "bytes_from_host=" << r.bytesFromHost << '\n';
    out << "bytes_to_host=" << r.bytesToHost << '\n';
    out << "answers=" << r.answerTimesUs.size() << '\n';
    out << "answer_median_us=" << Median(r.answerTimesUs) << '\n';
    out << "answer_max_us=" << Largest(r.answerTimesUs) << '\n';
    // Each answer's time, in the order of the transfers above, for figures by request kind.
    out << "answer_us=";
    for (size_t i = 0; i < r.answerTimesUs.size(); ++i) out << (i ? " " : "") << r.answerTimesUs[i];
    out << '\n';
    // The result is "ok" only when no failure was recorded.
    out << "result=" << (r.Ok() ? "ok" : "failed: " + r.failure) << '\n';
    out.flush();
}

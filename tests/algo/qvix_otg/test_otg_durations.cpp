// Durations and failures of a fixed seeded set of inputs of every kind, for 1
// and 7 axes, against the values recorded in otg_durations.txt. Any change of
// the solvers that moves a duration by more than 1e-9 relative, or turns a
// failure into a success or back, shows here. OTG_RECORD_DURATIONS=1 rewrites
// the file instead (only for a change of results that is meant).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "otg_inputs.h"

namespace {

using otg_inputs::Kind;

// Inputs drawn for each pair of kind and axis count. The number of recorded lines follows from it,
// so another value fails the size check until the file is recorded again.
constexpr int kPerSet = 200;
const char* const kFile = MOVARC_SOURCE_DIR "/tests/algo/qvix_otg/otg_durations.txt";

struct Record {
    std::string kind;
    int dof = 0, index = 0, result = 0;
    // Left empty when the calculation failed; otherwise 1 + dof values.
    std::vector<double> durations;  // the common one, then each axis's own
};

std::vector<Record> compute_all() {
    std::vector<Record> records;
    for (Kind kind : otg_inputs::kAllKinds) {
        for (int dof : {1, 7}) {
            // The numeric value of the kind goes into the seed: value 2 with 7 axes gives 1000 +
            // 20 + 7 = 1027. Renumbering the kinds would therefore draw other inputs and no longer
            // match the recorded lines.
            const uint64_t seed = 1000 + 10 * static_cast<uint64_t>(kind) + static_cast<uint64_t>(dof);
            const std::vector<InputParameter> inputs = otg_inputs::random_inputs(kind, dof, kPerSet, seed);
            for (int n = 0; n < kPerSet; ++n) {
                InputParameter in = inputs[static_cast<size_t>(n)];
                static OutputParameter out;
                // The static output still holds the previous result, so it is cleared to start
                // each calculation from the same state.
                std::memset(&out, 0, sizeof(out));
                Record r;
                r.kind = otg_inputs::kind_name(kind);
                r.dof = dof;
                r.index = n;
                r.result = calculate(&in, &out);
                if (r.result == 0) {
                    r.durations.push_back(out.duration);
                    for (int i = 0; i < dof; ++i) r.durations.push_back(out.independent_min_durations[i]);
                }
                records.push_back(r);
            }
        }
    }
    return records;
}

// Seventeen significant digits bring a double back unchanged when read, so writing and parsing add
// no difference of their own.
std::string line_of(const Record& r) {
    std::string s = r.kind + " " + std::to_string(r.dof) + " " + std::to_string(r.index) + " " +
                    std::to_string(r.result);
    char buf[40];
    for (double d : r.durations) {
        std::snprintf(buf, sizeof(buf), " %.17g", d);
        s += buf;
    }
    return s;
}

// Durations are appended until the line runs out, so the record passed in must be a fresh one.
bool parse(const std::string& line, Record* r) {
    std::istringstream is(line);
    if (!(is >> r->kind >> r->dof >> r->index >> r->result)) return false;
    double d;
    while (is >> d) r->durations.push_back(d);
    return true;
}

// Relative comparison: 2.0 and 2.000000001 pass, as 1e-9 is below 2e-9. The tiny absolute term
// only matters next to zero, and a NaN on either side compares as different.
bool close(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b)) + 1e-300; }

}  // namespace

TEST(OtgDurations, FixedSeededSetKeepsItsDurationsAndFailures) {
    const std::vector<Record> now = compute_all();
    if (std::getenv("OTG_RECORD_DURATIONS") != nullptr) {
        std::ofstream f(kFile);
        f << "# kind dof index result duration own-duration-of-each-axis (seeded inputs of otg_inputs.h)\n";
        for (const Record& r : now) f << line_of(r) << "\n";
        // The skip also returns from the test, so nothing is compared in a recording run.
        GTEST_SKIP() << "recorded " << now.size() << " lines into " << kFile;
    }
    std::ifstream f(kFile);
    ASSERT_TRUE(f.good()) << kFile;
    std::vector<Record> recorded;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        Record r;
        ASSERT_TRUE(parse(line, &r)) << line;
        recorded.push_back(r);
    }
    // Must be fatal, because the loop below indexes both lists with the same n.
    ASSERT_EQ(recorded.size(), now.size());
    int differences = 0;
    for (size_t n = 0; n < now.size(); ++n) {
        const Record& a = recorded[n];
        const Record& b = now[n];
        bool same = a.kind == b.kind && a.dof == b.dof && a.index == b.index && a.result == b.result &&
                    a.durations.size() == b.durations.size();
        for (size_t k = 0; same && k < a.durations.size(); ++k) same = close(a.durations[k], b.durations[k]);
        // Every difference is counted, but only the first 20 are printed.
        if (!same && differences++ < 20) {
            ADD_FAILURE() << "recorded: " << line_of(a) << "\n     now: " << line_of(b);
        }
    }
    EXPECT_EQ(differences, 0);
}

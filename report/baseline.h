// An earlier run's JSON file held against this run: what got worse.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/sourcerun.h"
#include "report/wire.h"

namespace kalvar::report {

struct Regression {
  std::size_t source = 0;  // index into this run's sources
  bool check = true;       // a check's verdict; false: a timed step's time
  std::string id;          // the check's or the step's id
  std::string label;       // "arrays.statusOfFailedRow", or the step's row label
  std::string was;         // "pass", "0.252 s ±2%"
  std::string now;         // "FAULT: ...", "0.410 s ±3%"
  std::string reason;      // for a step: by how much, and the threshold it passed
};

struct Baseline {
  std::string file;
  Json report;  // the earlier run's JSON, schema version 2 or 3
};

// Reads an earlier --json file; the reason when it is not one. Every key the file's schema
// names is held to its type (an unknown key is left alone), so that nothing read from it later
// can throw: the reason names the file and the key ("sources[0].checks[3].id").
std::optional<Baseline> readBaseline(const std::string& file, std::string& why);
// The same on the file's text.
std::optional<Baseline> baselineOfText(const std::string& file, const std::string& text,
                                       std::string& why);

// Timed steps: slower when the median grew by more than the larger of 10 % and three times the
// larger coefficient of variation of the two runs, and by more than 10 ms (the clock's and the
// scheduler's jitter on a short step). A step is compared only when both runs have at least
// three rounds of it: with fewer there is no noise to read. The steps that run once whatever the
// rounds (the connect, the driver facts) are never compared.
inline constexpr std::size_t leastRoundsCompared = 3;
inline constexpr double leastSlowdown = 0.10;
inline constexpr double leastSlowdownSeconds = 0.010;
// The threshold for two runs' variations (either may be missing).
double slowdownThreshold(std::optional<double> before, std::optional<double> after);

// Which of the baseline's sources each of this run's is held to. A source is matched to the
// baseline's by its masked connection string, else by its place in the list when both runs have
// as many sources; each of the baseline's is matched once at most.
struct SourceMatch {
  std::vector<std::optional<std::size_t>> earlier;  // per source of this run: the baseline's
  std::vector<std::size_t> unmatchedEarlier;        // the baseline's sources no source matched
  std::vector<std::size_t> unmatchedNow;            // this run's sources none matched
  bool any() const;
};
// connectionStrings: every source of this run as the JSON shows it (masked), the ones still to
// run included, so that a file written halfway matches as the whole run will.
SourceMatch matchSources(const Baseline& baseline,
                         const std::vector<std::string>& connectionStrings);
// The masked connection string of the baseline's source index.
std::string earlierConnectionString(const Baseline& baseline, std::size_t index);

std::vector<Regression> findRegressions(const Baseline& baseline,
                                        const std::vector<SourceRun>& sources,
                                        const SourceMatch& match);
// Whether the timed steps could be compared at all: both runs have enough rounds.
bool timesComparable(const Baseline& baseline, int rounds);

}  // namespace kalvar::report

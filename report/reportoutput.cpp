#include "report/reportoutput.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

#include "report/wire.h"

namespace kalvar::report {

namespace {

using conformance::CheckResult;
using conformance::Verdict;

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", value);
  return text;
}

// One line inside a table cell: no line breaks, and a "|" does not end the cell.
std::string cellEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\t')
      escaped += ' ';
    else if (c == '|')
      escaped += "\\|";
    else
      escaped += c;
  }
  return escaped;
}

// The first line, cut at a character boundary of UTF-8 when longer than limit.
std::string firstLine(const std::string& text, std::size_t limit) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() <= limit) return line;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "…";
}

// Rows of every source in one order: each source's own order kept, a row that only some
// sources have placed after the row it follows there.
template <typename Item, typename Key, typename Label>
std::vector<std::pair<std::string, std::string>> mergedRows(const std::vector<SourceRun>& sources,
                                                            Item items, Key key, Label label) {
  std::vector<std::pair<std::string, std::string>> rows;  // key, label
  for (const SourceRun& source : sources) {
    std::size_t next = 0;
    for (const auto& item : items(source)) {
      std::size_t at = 0;
      while (at < rows.size() && rows[at].first != key(item)) ++at;
      if (at == rows.size()) {
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(next), {key(item), label(item)});
        at = next;
      }
      next = at + 1;
    }
  }
  return rows;
}

// Each source's heading; one that two sources share (two SQLite3 files) gets the database's
// name, from the driver facts, or else the source's place in the list.
std::vector<std::string> columnHeadings(const std::vector<SourceRun>& sources) {
  std::vector<std::string> headings;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string heading = sources[i].heading();
    const auto shared = std::count_if(sources.begin(), sources.end(), [&](const SourceRun& s) {
      return s.heading() == sources[i].heading();
    });
    if (shared > 1) {
      const Step* database = sources[i].timingRan ? sources[i].timing.step("fact.11") : nullptr;
      heading += database && !database->text.empty() ? " (" + database->text + ")"
                                                     : " (#" + std::to_string(i + 1) + ")";
    }
    headings.push_back(std::move(heading));
  }
  return headings;
}

std::string speedupText(const SourceRun& run) {
  if (!run.connected) return "not measured: the data source could not be connected";
  const SourceReport& source = run.timing;
  const auto speedup = arrayFillSpeedup(source);
  std::string text;
  if (!speedup) {
    text = "not measured: a fill failed";
  } else {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f×", *speedup);
    text = number;
  }
  if (!source.parameterArraysAccepted && !source.parameterArraysRefusal.empty())
    text += " (parameter arrays refused: " + source.parameterArraysRefusal +
            "; the array fill sent one row per execution)";
  return text;
}

std::string countsText(const SourceRun& run) {
  if (!run.connected) return "could not be connected: " + run.connectFailure();
  const int ofManager = run.faults(conformance::Layer::driverManager);
  std::string text =
      std::to_string(run.count(Verdict::pass)) + " pass, " +
      std::to_string(run.count(Verdict::fault)) + " fault" +
      (ofManager ? " (" + std::to_string(ofManager) + " of the driver manager)" : "") + ", " +
      std::to_string(run.count(Verdict::unsupported)) + " unsupported, " +
      std::to_string(run.count(Verdict::error)) + " error";
  if (!run.complete) text += " (cut short)";
  return text;
}

void environmentLines(std::string& out, const std::string& heading, const Environment& e) {
  out += "- " + heading + "\n";
  std::string library = e.driverLibraryPath.empty() ? e.driverLibrary : e.driverLibraryPath;
  if (library.empty()) library = "unknown";
  if (e.driverLibrarySize) library += ", " + std::to_string(*e.driverLibrarySize) + " bytes";
  if (!e.driverLibrarySha256.empty()) library += ", SHA-256 " + e.driverLibrarySha256;
  if (!e.driverLibraryNote.empty()) library += " (" + e.driverLibraryNote + ")";
  out += "  - driver library: " + library + "\n";
  out += "  - driver: " + e.driverName + " " + e.driverVersion + " (ODBC " + e.driverOdbcVersion +
         "), driver manager " + e.driverManagerVersion + "\n";
  out += "  - DBMS: " + e.dbmsName + " " + e.dbmsVersion + "\n";
  out += "  - machine: " + std::to_string(e.cores) + " cores, " + e.cpu + ", " + e.kernel + "\n";
  out += "  - run: " + e.date + ", kalvar-report " + e.reportVersion + "\n";
}

// A fenced block holding text as it is: the fence longer than any run of backticks in it.
std::string fenced(const std::string& text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  return fence + "\n" + text + (text.ends_with('\n') ? "" : "\n") + fence + "\n";
}

// The calls one a line, the notes indented under the call they follow.
std::string callsText(const CheckResult& check) {
  std::string text;
  for (const conformance::CallRecord& record : check.calls)
    text += (record.note ? "    " : "") + conformance::callLine(record) + "\n";
  return text;
}

// Who answered a fault, in the report's words.
std::string layerText(const CheckResult& check) {
  return check.layer == conformance::Layer::driverManager ? "the driver manager" : "the driver";
}

// A fault's and an error's section: everything a developer needs to act on it.
void checkSection(std::string& out, const CheckResult& check) {
  out += "#### " + std::string(check.verdict == Verdict::fault ? "FAULT" : "error") + ": " +
         check.id + "\n\n";
  out += "Rule: " + check.rule + "\n\n";
  if (check.verdict == Verdict::fault) out += "Answered by: " + layerText(check) + ".\n\n";
  out += "Time: " + seconds(check.seconds) + ".\n\n";
  out += "Evidence:\n\n" + fenced(check.evidence) + "\n";
  if (check.calls.empty())
    out += "Calls: none.\n\n";
  else
    out += "Calls:\n\n" + fenced(callsText(check)) + "\n";
}

// The reason on one line of a list.
std::string oneLine(const std::string& text) {
  std::string line;
  for (char c : text) line += c == '\n' ? std::string("; ") : std::string(1, c);
  return line;
}

void findingsSections(std::string& out, const std::vector<SourceRun>& sources,
                      const std::vector<std::string>& headings) {
  const auto anyOf = [&](const std::vector<Verdict>& verdicts) {
    return std::any_of(sources.begin(), sources.end(), [&](const SourceRun& source) {
      return std::any_of(source.checks.begin(), source.checks.end(), [&](const CheckResult& c) {
        return std::find(verdicts.begin(), verdicts.end(), c.verdict) != verdicts.end();
      });
    });
  };
  if (anyOf({Verdict::fault, Verdict::error})) {
    out += "\n## Faults and errors\n";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      bool headed = false;
      for (const CheckResult& check : sources[i].checks) {
        if (check.verdict != Verdict::fault && check.verdict != Verdict::error) continue;
        if (!headed) out += "\n### " + headings[i] + "\n\n";
        headed = true;
        checkSection(out, check);
      }
    }
  }
  if (anyOf({Verdict::unsupported})) {
    out += "\n## Unsupported\n";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      bool headed = false;
      for (const CheckResult& check : sources[i].checks) {
        if (check.verdict != Verdict::unsupported) continue;
        if (!headed) out += "\n### " + headings[i] + "\n\n";
        headed = true;
        out += "- " + check.id + ": " + oneLine(check.evidence) + "\n";
      }
    }
  }
  struct Timed {
    const CheckResult* check;
    std::size_t source;
  };
  std::vector<Timed> timed;
  for (std::size_t i = 0; i < sources.size(); ++i)
    for (const CheckResult& check : sources[i].checks) timed.push_back({&check, i});
  if (timed.empty()) return;
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
    return a.check->seconds > b.check->seconds;
  });
  if (timed.size() > slowestChecksListed) timed.resize(slowestChecksListed);
  out += "\n## Slowest checks\n\n| Check | Data source | Verdict | Time |\n|---|---|---|---|\n";
  for (const Timed& t : timed)
    out += "| " + cellEscaped(t.check->id) + " | " + cellEscaped(headings[t.source]) + " | " +
           cellEscaped(matrixCell(*t.check)) + " | " + seconds(t.check->seconds) + " |\n";
}

std::string signalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "signal " + std::to_string(signal);
}

}  // namespace

std::string verdictCell(const CheckResult& check, std::size_t evidenceLimit) {
  if (check.verdict == Verdict::fault) return "FAULT: " + firstLine(check.evidence, evidenceLimit);
  if (check.verdict == Verdict::error) return "error: " + firstLine(check.evidence, evidenceLimit);
  return verdictWord(check.verdict);
}

std::string matrixCell(const CheckResult& check) {
  if (check.verdict == Verdict::fault)
    return check.layer == conformance::Layer::driverManager ? "FAULT (driver manager)" : "FAULT";
  return verdictWord(check.verdict);
}

std::string timeCell(const Step& step) {
  const RoundStatistics statistics = roundStatistics(step.seconds);
  std::string text = seconds(statistics.median.value_or(0));
  if (statistics.variation) {
    char variation[32];
    std::snprintf(variation, sizeof variation, " ±%.0f %%", *statistics.variation * 100);
    text += variation;
  }
  if (statistics.firstRoundApart) text += " (first round " + seconds(statistics.firstRound) + ")";
  return text;
}

std::string cellText(const Step& step) {
  switch (step.outcome) {
    case Outcome::skipped:
      return step.note.empty() ? "skipped" : "skipped: " + step.note;
    case Outcome::failed:
      if (step.diagnostic) {
        std::string text = "failed: ";
        if (!step.diagnostic->state.empty()) text += "[" + step.diagnostic->state + "] ";
        return text + step.diagnostic->message + " (native " +
               std::to_string(step.diagnostic->nativeError) + ")";
      }
      return "failed: " + step.note;
    case Outcome::ok:
      break;
  }
  switch (step.kind) {
    case StepKind::text:
      return step.text;
    case StepKind::answer:
      return step.answer ? "yes" : "no";
    case StepKind::timed:
      break;
  }
  std::string text = timeCell(step);
  if (!step.note.empty()) text += " (" + step.note + ")";
  return text;
}

std::optional<double> arrayFillSpeedup(const SourceReport& source) {
  const Step* perRow = source.step("generateData");
  const Step* arrays = source.step("generateDataInArrays");
  if (!perRow || !arrays || perRow->outcome != Outcome::ok || arrays->outcome != Outcome::ok)
    return std::nullopt;
  const auto perRowSeconds = perRow->medianSeconds();
  const auto arraySeconds = arrays->medianSeconds();
  if (!perRowSeconds || !arraySeconds || *arraySeconds <= 0) return std::nullopt;
  return *perRowSeconds / *arraySeconds;
}

std::string markdownReport(const std::vector<SourceRun>& sources, const ReportSettings& settings,
                           const std::vector<Regression>& regressions) {
  const std::vector<std::string> headings = columnHeadings(sources);
  std::string out = "# kalvar-report\n\n";
  if (settings.interruptedBy)
    out += "The run was ended by " + signalName(settings.interruptedBy) +
           ": what follows is what it did until then.\n\n";

  if (settings.baselineFile) {
    out += "## Regressions against " + *settings.baselineFile + "\n\n";
    const std::string uncompared =
        settings.timesUncompared
            ? "Times not compared: a run has fewer than 3 rounds of a step, too few to read its "
              "noise (give both runs --rounds 3 or more)."
            : "";
    if (settings.baselineMatchedNone) {
      out +=
          "Nothing compared: the baseline matches none of the data sources (by connection "
          "string, or by place in a list as long).\n\n";
    } else if (regressions.empty()) {
      out += "None." + (uncompared.empty() ? "" : " " + uncompared) + "\n\n";
    } else {
      out += "| Source | Check or step | Was | Now |\n|---|---|---|---|\n";
      for (const Regression& r : regressions)
        out += "| " + cellEscaped(headings[r.source]) + " | " + cellEscaped(r.label) + " | " +
               cellEscaped(r.was) + " | " + cellEscaped(r.now) +
               (r.reason.empty() ? "" : " (" + r.reason + ")") + " |\n";
      out += '\n';
      if (!uncompared.empty()) out += uncompared + "\n\n";
    }
    std::string unmatched;
    for (const std::size_t index : settings.sourcesUnmatched)
      if (index < headings.size())
        unmatched += (unmatched.empty() ? "" : "; ") + headings[index] + " (" +
                     sources[index].connectionString + ")";
    if (!unmatched.empty()) out += "Not in the baseline: " + unmatched + ".\n\n";
    unmatched.clear();
    for (const std::string& source : settings.baselineUnmatched)
      unmatched += (unmatched.empty() ? "" : "; ") + source;
    if (!unmatched.empty())
      out += "In the baseline, with no counterpart now: " + unmatched + ".\n\n";
  }

  out += "## Checks\n\n";
  const auto checkRows = mergedRows(
      sources, [](const SourceRun& s) -> const auto& { return s.checks; },
      [](const CheckResult& c) { return c.id; }, [](const CheckResult& c) { return c.group; });
  if (checkRows.empty()) {
    out += "No check was run.\n\n";
  } else {
    out += "| Group | Check |";
    for (const std::string& heading : headings) out += " " + cellEscaped(heading) + " |";
    out += "\n|---|---|";
    for (std::size_t i = 0; i < sources.size(); ++i) out += "---|";
    out += '\n';
    for (const auto& [id, group] : checkRows) {
      const std::string name = id.substr(std::min(id.size(), group.size() + 1));
      out += "| " + cellEscaped(group) + " | " + cellEscaped(name) + " |";
      for (const SourceRun& source : sources) {
        const auto found = std::find_if(source.checks.begin(), source.checks.end(),
                                        [&id = id](const CheckResult& c) { return c.id == id; });
        out += ' ';
        out += found != source.checks.end() ? matrixCell(*found) : std::string("–");
        out += " |";
      }
      out += '\n';
    }
    out += '\n';
  }
  for (std::size_t i = 0; i < sources.size(); ++i)
    out += "- " + headings[i] + ": " + countsText(sources[i]) + "\n";
  findingsSections(out, sources, headings);

  out += "\n## Environment\n\n";
  bool anyConnected = false;
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (sources[i].connected) {
      environmentLines(out, headings[i], sources[i].environment);
      anyConnected = true;
    }
  if (!anyConnected) out += "No data source was connected.\n";

  out += "\n## Timed steps\n\n";
  if (!settings.timing) {
    out += "Not run: --checks did not name timing.\n";
    return out;
  }
  out += "| Step |";
  for (const std::string& heading : headings) out += " " + cellEscaped(heading) + " |";
  out += "\n|---|";
  for (std::size_t i = 0; i < sources.size(); ++i) out += "---|";
  out += '\n';
  const auto stepRows = mergedRows(
      sources, [](const SourceRun& s) -> const auto& { return s.timing.steps; },
      [](const Step& step) { return step.id; }, [](const Step& step) { return step.label(); });
  for (const auto& [id, label] : stepRows) {
    out += "| " + cellEscaped(label) + " |";
    for (const SourceRun& source : sources) {
      const Step* step = source.timing.step(id);
      out += ' ';
      out += step ? cellEscaped(cellText(*step)) : std::string("–");
      out += " |";
    }
    out += '\n';
  }
  out += "\nSpeedup of the array fill (" + std::to_string(settings.paramsetSize) +
         " rows per execution) over the per-row fill";
  if (settings.rounds > 1) out += ", medians of " + std::to_string(settings.rounds) + " rounds";
  out += ":\n\n";
  for (std::size_t i = 0; i < sources.size(); ++i)
    out += "- " + headings[i] + ": " + speedupText(sources[i]) + "\n";
  if (settings.rounds > 1)
    out +=
        "\nA time is the median of the rounds, ± their coefficient of variation; a first "
        "round outside the others' range by more than a tenth of their median is set apart "
        "and shown in parentheses.\n";
  return out;
}

std::string jsonReport(const std::vector<SourceRun>& sources, const ReportSettings& settings,
                       const std::vector<Regression>& regressions) {
  Json report;
  report["program"] = "kalvar-report";
  report["schemaVersion"] = 3;
  report["version"] = reportVersion();
  report["rounds"] = settings.rounds;
  report["paramsetSize"] = settings.paramsetSize;
  report["checkTimeout"] = settings.checkTimeout;
  report["stepTimeout"] = settings.stepTimeout;
  report["groups"] = settings.groups;
  report["timing"] = settings.timing;
  report["complete"] = settings.complete && settings.interruptedBy == 0;
  report["interruptedBy"] =
      settings.interruptedBy ? Json(signalName(settings.interruptedBy)) : Json(nullptr);
  if (settings.baselineFile) {
    Json list = Json::array();
    for (const Regression& r : regressions)
      list.push_back({{"source", r.source},
                      {"kind", r.check ? "check" : "step"},
                      {"id", r.id},
                      {"label", r.label},
                      {"was", r.was},
                      {"now", r.now},
                      {"reason", r.reason.empty() ? Json(nullptr) : Json(r.reason)}});
    Json unmatchedSources = Json::array();
    for (const std::size_t index : settings.sourcesUnmatched)
      if (index < sources.size()) unmatchedSources.push_back(index);
    report["baseline"] = {{"file", *settings.baselineFile},
                          {"timesCompared", !settings.timesUncompared},
                          {"regressions", std::move(list)},
                          {"matchedNone", settings.baselineMatchedNone},
                          {"unmatchedSources", unmatchedSources},
                          {"unmatchedBaselineSources", settings.baselineUnmatched}};
  } else {
    report["baseline"] = nullptr;
  }
  Json list = Json::array();
  for (std::size_t index = 0; index < sources.size(); ++index) {
    const SourceRun& run = sources[index];
    const SourceReport& source = run.timing;
    Json entry;
    entry["connectionString"] = run.connectionString;
    entry["heading"] = run.heading();
    entry["connected"] = run.connected;
    entry["connect"] =
        run.connected
            ? Json(nullptr)
            : Json{{"diagnostic", toJson(run.connectDiagnostic)},
                   {"note", run.connectNote.empty() ? Json(nullptr) : Json(run.connectNote)},
                   {"text", run.connectFailure()}};
    entry["complete"] = run.complete;
    entry["driver"] = run.connected ? Json{{"name", run.environment.driverName},
                                           {"version", run.environment.driverVersion}}
                                    : Json(nullptr);
    entry["environment"] = run.connected ? toJson(run.environment) : Json(nullptr);
    entry["counts"] = {{"pass", run.count(Verdict::pass)},
                       {"fault", run.count(Verdict::fault)},
                       {"driverFault", run.faults(conformance::Layer::driver)},
                       {"driverManagerFault", run.faults(conformance::Layer::driverManager)},
                       {"unsupported", run.count(Verdict::unsupported)},
                       {"error", run.count(Verdict::error)}};
    Json checks = Json::array();
    for (const CheckResult& check : run.checks) checks.push_back(toJson(check));
    entry["checks"] = std::move(checks);

    entry["timing"] = run.timingRan;
    entry["completedConnectionString"] =
        run.timingRan && source.connected ? Json(source.completedConnectionString) : Json(nullptr);
    Json steps = Json::array();
    for (const Step& step : source.steps) {
      Json item;
      item["id"] = step.id;
      item["operation"] = step.operation;
      item["qualifier"] = step.qualifier;
      item["label"] = step.label();
      item["kind"] = kindWord(step.kind);
      item["outcome"] = outcomeWord(step.outcome);
      const RoundStatistics statistics = roundStatistics(step.seconds);
      item["seconds"] = statistics.median ? Json(*statistics.median) : Json(nullptr);
      item["variation"] = statistics.variation ? Json(*statistics.variation) : Json(nullptr);
      item["firstRoundApart"] = statistics.firstRoundApart;
      item["roundSeconds"] = step.seconds;
      if (step.kind == StepKind::answer) item["answer"] = step.answer;
      if (step.kind == StepKind::text) item["text"] = step.text;
      item["diagnostic"] = toJson(step.diagnostic);
      item["note"] = step.note.empty() ? Json(nullptr) : Json(step.note);
      item["cell"] = cellText(step);
      steps.push_back(std::move(item));
    }
    entry["steps"] = std::move(steps);
    if (run.timingRan) {
      const Step* perRow = source.step("generateData");
      const Step* arrays = source.step("generateDataInArrays");
      const auto secondsOf = [](const Step* step) {
        const auto median = step ? step->medianSeconds() : std::nullopt;
        return median ? Json(*median) : Json(nullptr);
      };
      const auto speedup = arrayFillSpeedup(source);
      entry["arrayFill"] = {
          {"parameterArraysAccepted", source.connected && source.parameterArraysAccepted},
          {"refusal", source.parameterArraysRefusal.empty() ? Json(nullptr)
                                                            : Json(source.parameterArraysRefusal)},
          {"perRowSeconds", secondsOf(perRow)},
          {"arraySeconds", secondsOf(arrays)},
          {"speedup", speedup ? Json(*speedup) : Json(nullptr)}};
    } else {
      entry["arrayFill"] = nullptr;
    }
    Json conflicts = Json::array();
    for (const ConflictRun& conflict : source.conflictRuns)
      conflicts.push_back({{"testType", conflict.testType},
                           {"completed", conflict.completed},
                           {"progress", conflict.progress},
                           {"changedRows", conflict.changedRows}});
    entry["conflictTests"] = std::move(conflicts);
    entry["durationLog"] = source.durationLog;
    list.push_back(std::move(entry));
  }
  report["sources"] = std::move(list);
  return dumped(report, 2) + "\n";
}

namespace {

// Text for XML, in an attribute or an element: the markup characters escaped, line ends kept in
// attributes too (as references), and what XML 1.0 cannot hold (control characters, bytes that are
// no UTF-8) replaced by U+FFFD.
std::string xmlEscaped(const std::string& text, bool attribute = true) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xE  ? 3
                         : (c >> 3) == 0x1E ? 4
                                            : 0;
    bool valid = length > 0 && i + length <= text.size() && !(length == 2 && c < 0xC2);
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!valid) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += "\xEF\xBF\xBD";
        else
          out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// A finding's text: the rule, the evidence and the calls, as the Markdown's section has them.
std::string findingText(const CheckResult& check) {
  std::string text = "Rule: " + check.rule + "\n";
  if (check.verdict == Verdict::fault) text += "Answered by: " + layerText(check) + "\n";
  text += "\nEvidence:\n" + check.evidence + "\n";
  if (!check.calls.empty()) text += "\nCalls:\n" + callsText(check);
  return text;
}

struct Counts {
  int tests = 0, failures = 0, errors = 0, skipped = 0;
  double seconds = 0;
  // A testsuite's counts; the testsuites element has no skipped count.
  std::string attributes(bool withSkipped = true) const {
    return " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
           "\" errors=\"" + std::to_string(errors) + "\"" +
           (withSkipped ? " skipped=\"" + std::to_string(skipped) + "\"" : std::string()) +
           " time=\"" + decimal(seconds) + "\"";
  }
  void add(const Counts& other) {
    tests += other.tests;
    failures += other.failures;
    errors += other.errors;
    skipped += other.skipped;
    seconds += other.seconds;
  }
};

}  // namespace

std::string junitReport(const std::vector<SourceRun>& sources) {
  const std::vector<std::string> headings = columnHeadings(sources);
  std::string suites;
  Counts total;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SourceRun& source = sources[i];
    if (!source.connected) {
      Counts counts{1, 0, 1, 0, 0};
      total.add(counts);
      suites += "  <testsuite name=\"" + xmlEscaped(headings[i] + ": connect") + "\"" +
                counts.attributes() + ">\n    <testcase classname=\"connect\" name=\"connect\" " +
                "time=\"0.000\">\n      <error message=\"" + xmlEscaped(source.connectFailure()) +
                "\" type=\"connect\">" + xmlEscaped(source.connectFailure(), false) +
                "</error>\n    </testcase>\n  </testsuite>\n";
      continue;
    }
    // The groups in the order they ran, each a testsuite.
    std::vector<std::string> groups;
    for (const CheckResult& check : source.checks)
      if (std::find(groups.begin(), groups.end(), check.group) == groups.end())
        groups.push_back(check.group);
    for (const std::string& group : groups) {
      Counts counts;
      std::string cases;
      for (const CheckResult& check : source.checks) {
        if (check.group != group) continue;
        ++counts.tests;
        counts.seconds += check.seconds;
        cases += "    <testcase classname=\"" + xmlEscaped(group) + "\" name=\"" +
                 xmlEscaped(check.id) + "\" time=\"" + decimal(check.seconds) + "\"";
        const std::string message = xmlEscaped(check.evidence.substr(0, check.evidence.find('\n')));
        switch (check.verdict) {
          case Verdict::pass:
            cases += "/>\n";
            continue;
          case Verdict::fault:
            ++counts.failures;
            cases += ">\n      <failure message=\"" + message + "\" type=\"fault (" +
                     conformance::layerWord(check.layer) + ")\">" +
                     xmlEscaped(findingText(check), false) + "</failure>\n";
            break;
          case Verdict::error:
            ++counts.errors;
            cases += ">\n      <error message=\"" + message + "\" type=\"error\">" +
                     xmlEscaped(findingText(check), false) + "</error>\n";
            break;
          case Verdict::unsupported:
            ++counts.skipped;
            cases +=
                ">\n      <skipped message=\"" + xmlEscaped(oneLine(check.evidence)) + "\"/>\n";
            break;
        }
        cases += "    </testcase>\n";
      }
      total.add(counts);
      suites += "  <testsuite name=\"" + xmlEscaped(headings[i] + ": " + group) + "\"" +
                counts.attributes() + ">\n" + cases + "  </testsuite>\n";
    }
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"kalvar-report\"" +
         total.attributes(false) + ">\n" + suites + "</testsuites>\n";
}

}  // namespace kalvar::report

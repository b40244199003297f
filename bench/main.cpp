// kalvar_bench: times the program's operations against bare ODBC routines making the same calls,
// on one data source: the window's operations, and the report's two fills (the per-row fill
// with its progress line drawn, the fill through parameter arrays).
//
//   kalvar_bench [--rounds N] [CONNECTION-STRING]      (or KALVAR_BENCH_CONN)
//
// Each round runs every operation pair each way, the two sides taking turns and the first turn
// alternating from round to round. Neighbouring runs share the machine's momentary load, so the
// median of their ratios is what is reported, beside the median time of each side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bare.h"
#include "core/connectionstring.h"
#include "core/dbconst.h"
#include "core/messages.h"
#include "odbc/odbccommunicator.h"
#include "report/progressline.h"
#include "report/statistics.h"

namespace kalvar::bench {

namespace {

using report::median;

class Memo : public TMemo {
 public:
  void clearLines() override { lines.clear(); }
  void appendLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class Owner : public TOwnerWindow {
 public:
  void showDiagnostic(const DiagnosticRecord& record) override {
    std::fprintf(stderr, "ODBC Error: [%s] %s (native %lld)\n", record.state.c_str(),
                 record.message.c_str(), record.nativeError);
  }
  void showOdbcError(const std::string& text) override {
    std::fprintf(stderr, "ODBC Error: %s\n", text.c_str());
  }
};

constexpr std::uint32_t paramsetSize = 1000;

// What the window's progress display costs the fill, less the repaint.
class Progress : public TProgressObserver {
 public:
  void rowsWritten(std::uint32_t written, std::uint32_t) override { last = written; }
  std::uint32_t last = 0;
};

Progress windowProgress;

bool programGenerateData(TODBCCommunicator& communicator) {
  communicator.setProgressObserver(&windowProgress);
  return communicator.generateData();
}

// Where the report's progress line is drawn: counted, then dropped.
std::size_t progressLineBytes = 0;
ssize_t countWrite(void*, const char*, std::size_t size) {
  progressLineBytes += size;
  return static_cast<ssize_t>(size);
}

// The fill as kalvar-report runs it: its progress line drawn as on a terminal, into a sink. A
// fill that drew no line measured no more than generateData and fails.
bool programReportGenerateData(TODBCCommunicator& communicator) {
  static std::FILE* const sink = fopencookie(nullptr, "w", {nullptr, countWrite, nullptr, nullptr});
  static report::TerminalProgress progress(sink, sink != nullptr);
  const std::size_t before = progressLineBytes;
  communicator.setProgressObserver(&progress);
  progress.begin(opGenerateData);
  const bool filled = communicator.generateData();
  progress.end();
  std::fflush(sink);
  communicator.setProgressObserver(&windowProgress);
  if (progressLineBytes == before) {
    std::fprintf(stderr, "the report's fill drew no progress line\n");
    return false;
  }
  return filled;
}

bool programGenerateDataInArrays(TODBCCommunicator& communicator) {
  communicator.setProgressObserver(&windowProgress);
  return communicator.generateDataInArrays(paramsetSize);
}

// What the grid asks of the program while a viewer pages through accounts and jumps about:
// every cell of each visited row, as text.
bool programBrowseAccounts(TODBCCommunicator& communicator) {
  int columns = 0;
  int rows = 0;
  if (!communicator.prepareTableForBrowsing(tableAccounts, columns, rows)) return false;
  auto& sink = cellSink();
  for (const int row : browsedRows(rows - 1))
    for (int column = 0; column < columns; ++column)
      sink[static_cast<std::size_t>(column)] = communicator.getCellData(column, row);
  communicator.unprepareTableForBrowsing(tableAccounts);
  return rows > 1;
}

// The same visit as the grid makes it: a block of rows from the worker (getRowsData) for a row
// the last block does not hold, each cell of a visited row taken from it once.
bool programBrowseAccountBlocks(TODBCCommunicator& communicator) {
  int columns = 0;
  int rows = 0;
  if (!communicator.prepareTableForBrowsing(tableAccounts, columns, rows)) return false;
  auto& sink = cellSink();
  std::vector<std::vector<std::string>> block;
  int blockStart = 0;
  for (const int row : browsedRows(rows - 1)) {
    if (row < blockStart || row >= blockStart + static_cast<int>(block.size())) {
      block = communicator.getRowsData(row);
      blockStart = row;
      if (block.empty()) return false;
    }
    std::vector<std::string>& texts = block[static_cast<std::size_t>(row - blockStart)];
    sink[0] = std::to_string(row);
    for (std::size_t column = 0; column < texts.size(); ++column)
      sink[column + 1] = std::move(texts[column]);
  }
  communicator.unprepareTableForBrowsing(tableAccounts);
  return rows > 1;
}

// The schema a timed run starts from. Every run of an operation starts from the same history
// (fresh tables, filled once at most), so that neither side inherits the other's dead rows.
enum class Schema { none, created, filled, cleared };

struct OperationPair {
  const char* name;
  Schema needs;
  Schema leaves;
  int repeats;     // runs each way per round: the quick ones more, to see past the noise
  bool readsOnly;  // reads what either side made: no fresh tables for each run
  bool (*program)(TODBCCommunicator&);
  bool (*bare)(BareConnection&);
};

const OperationPair operationPairs[] = {
    {"createTables", Schema::none, Schema::created, 10, false,
     [](TODBCCommunicator& c) { return c.createTables(); }, bareCreateTables},
    {"generateData", Schema::created, Schema::filled, 1, false, programGenerateData,
     bareGenerateData},
    {"report's fill", Schema::created, Schema::filled, 1, false, programReportGenerateData,
     bareGenerateData},
    {"array fill", Schema::created, Schema::filled, 1, false, programGenerateDataInArrays,
     [](BareConnection& b) { return bareGenerateDataInArrays(b, paramsetSize); }},
    {"clearData", Schema::filled, Schema::cleared, 1, false,
     [](TODBCCommunicator& c) { return c.clearData(); }, bareClearData},
    {"dropTables", Schema::created, Schema::none, 10, false,
     [](TODBCCommunicator& c) { return c.dropTables(); }, bareDropTables},
    {"browse accounts", Schema::filled, Schema::filled, 5, true, programBrowseAccounts,
     bareBrowseAccounts},
    {"browse in blocks", Schema::filled, Schema::filled, 5, true, programBrowseAccountBlocks,
     bareBrowseAccounts},
};

// One way of running the operations: through the program or through the bare routines.
struct Side {
  const char* name;
  std::function<bool(const OperationPair&)> run;
  // Untimed set-up steps.
  std::function<bool()> createTables;
  std::function<bool()> generateData;
  std::function<bool()> dropTables;
};

// The schema as the last run left it, and the side that made it.
struct SchemaState {
  Schema schema = Schema::none;
  const Side* madeBy = nullptr;
};

// Brings the schema to wanted, untimed, by the one path every timed run starts from, through
// the side about to run: a connection that made the rows itself may find them in its own cache.
bool establish(const Side& side, SchemaState& state, Schema wanted, bool anyMaker) {
  if (state.schema == wanted && (anyMaker || state.madeBy == &side)) return true;
  if (state.schema != Schema::none && !side.dropTables()) return false;
  state = {Schema::none, &side};
  if (wanted == Schema::none) return true;
  if (!side.createTables()) return false;
  state.schema = Schema::created;
  if (wanted == Schema::created) return true;
  if (wanted != Schema::filled || !side.generateData()) return false;
  state.schema = Schema::filled;
  return true;
}

template <typename Run>
double timed(Run&& run, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int usage() {
  std::fprintf(stderr,
               "usage: kalvar_bench [--rounds N] [CONNECTION-STRING]\n"
               "       (the connection string may come from KALVAR_BENCH_CONN instead)\n");
  return 2;
}

}  // namespace

int run(int argc, char** argv) {
  int rounds = 4;
  std::string connectionString;
  if (const char* fromEnvironment = std::getenv("KALVAR_BENCH_CONN"))
    connectionString = fromEnvironment;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
      if (rounds < 1) return usage();
    } else if (argv[i][0] == '-') {
      return usage();
    } else {
      connectionString = argv[i];
    }
  }
  if (connectionString.empty()) return usage();

  Owner owner;
  Memo log;
  TODBCCommunicator communicator(owner, log, connectionString);
  if (!communicator.connect()) {
    std::fprintf(stderr, "kalvar_bench: the program cannot connect\n");
    return 1;
  }
  communicator.setProgressObserver(&windowProgress);
  BareConnection bare;
  if (!bare.open(connectionString)) {
    std::fprintf(stderr, "kalvar_bench: the bare routine cannot connect\n");
    return 1;
  }

  const Side sides[2] = {
      {"program", [&](const OperationPair& operation) { return operation.program(communicator); },
       [&] { return communicator.createTables(); }, [&] { return communicator.generateData(); },
       [&] { return communicator.dropTables(); }},
      {"bare", [&](const OperationPair& operation) { return operation.bare(bare); },
       [&] { return bareCreateTables(bare); }, [&] { return bareGenerateData(bare); },
       [&] { return bareDropTables(bare); }},
  };

  // Whatever an earlier run left: drop what exists, ignoring what does not.
  communicator.dropTables();
  SchemaState state;

  constexpr std::size_t pairCount = std::size(operationPairs);
  // Per pair and side, in run order: the k-th program run and the k-th bare run are neighbours
  // in time.
  std::vector<std::vector<double>> times[2] = {std::vector<std::vector<double>>(pairCount),
                                               std::vector<std::vector<double>>(pairCount)};
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t pair = 0; pair < pairCount; ++pair) {
      const OperationPair& operation = operationPairs[pair];
      for (int turn = 0; turn < 2 * operation.repeats; ++turn) {
        const int sideIndex = (turn + round) % 2;
        const Side& side = sides[sideIndex];
        if (!establish(side, state, operation.needs, operation.readsOnly)) {
          std::fprintf(stderr, "kalvar_bench: cannot set up %s (%s)\n", operation.name, side.name);
          return 1;
        }
        bool ok = false;
        times[sideIndex][pair].push_back(timed([&] { return side.run(operation); }, ok));
        if (!ok) {
          std::fprintf(stderr, "kalvar_bench: %s failed (%s)\n", operation.name, side.name);
          return 1;
        }
        if (!operation.readsOnly) state = {operation.leaves, &side};
      }
    }
  }
  establish(sides[0], state, Schema::none, true);
  const auto& programTimes = times[0];
  const auto& bareTimes = times[1];

  std::printf("%s\n%d rounds; medians, and the range of the ratios of neighbouring runs\n",
              maskPasswords(connectionString).c_str(), rounds);
  std::printf("%-16s %6s %12s %12s %8s %16s\n", "operation", "runs", "program [s]", "bare [s]",
              "ratio", "ratio range");
  for (std::size_t pair = 0; pair < pairCount; ++pair) {
    std::vector<double> ratios;
    for (std::size_t run = 0; run < programTimes[pair].size(); ++run)
      ratios.push_back(programTimes[pair][run] / bareTimes[pair][run]);
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-16s %6zu %12.4f %12.4f %8.3f %7.3f..%.3f\n", operationPairs[pair].name,
                ratios.size(), median(programTimes[pair]), median(bareTimes[pair]), median(ratios),
                *lowest, *highest);
  }
  if (!communicator.parameterArraysRefusal().empty())
    std::printf("parameter arrays refused: %s\n", communicator.parameterArraysRefusal().c_str());
  const auto pairNamed = [](const char* name) {
    std::size_t pair = 0;
    while (std::strcmp(operationPairs[pair].name, name) != 0) ++pair;
    return pair;
  };
  const std::size_t perRow = pairNamed("generateData");
  const std::size_t arrays = pairNamed("array fill");
  std::printf(
      "array fill (%u rows per execution) speedup over the per-row fill: program %.2fx, "
      "bare %.2fx\n",
      paramsetSize, median(programTimes[perRow]) / median(programTimes[arrays]),
      median(bareTimes[perRow]) / median(bareTimes[arrays]));
  return 0;
}

}  // namespace kalvar::bench

int main(int argc, char** argv) { return kalvar::bench::run(argc, argv); }

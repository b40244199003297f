// kalvar_bench: times the program's operations against bare ODBC routines making the same calls,
// on one data source.
//
//   kalvar_bench [--rounds N] [CONNECTION-STRING]      (or KALVAR_BENCH_CONN)
//
// Each round runs every operation pair each way, the two sides taking turns and the first turn
// alternating from round to round; the best time of each side is kept, so that noise, which only
// ever adds, cancels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bare.h"
#include "connectionstring.h"
#include "odbccommunicator.h"

namespace kalvar::bench {

namespace {

class Memo : public TMemo {
 public:
  void clearLines() override { lines.clear(); }
  void appendLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class Owner : public TOwnerWindow {
 public:
  void showOdbcError(const std::string& text) override {
    std::fprintf(stderr, "ODBC Error: %s\n", text.c_str());
  }
};

// What the window's progress display costs the fill, less the repaint.
class Progress : public TProgressObserver {
 public:
  void rowsWritten(std::uint32_t written, std::uint32_t) override { last = written; }
  std::uint32_t last = 0;
};

// The schema a timed run starts from. Every run of an operation starts from the same history
// (fresh tables, filled once at most), so that neither side inherits the other's dead rows.
enum class Schema { none, created, filled, cleared };

struct OperationPair {
  const char* name;
  Schema needs;
  Schema leaves;
  int repeats;  // runs each way per round: the quick ones more, to see past the noise
  bool (*program)(TODBCCommunicator&);
  bool (*bare)(BareConnection&);
};

const OperationPair operationPairs[] = {
    {"createTables", Schema::none, Schema::created, 10,
     [](TODBCCommunicator& c) { return c.createTables(); }, bareCreateTables},
    {"generateData", Schema::created, Schema::filled, 1,
     [](TODBCCommunicator& c) { return c.generateData(); }, bareGenerateData},
    {"clearData", Schema::filled, Schema::cleared, 1,
     [](TODBCCommunicator& c) { return c.clearData(); }, bareClearData},
    {"dropTables", Schema::created, Schema::none, 10,
     [](TODBCCommunicator& c) { return c.dropTables(); }, bareDropTables},
};

// Brings the schema to wanted through the program's own operations, untimed: from nothing, by
// the one path every timed run starts from.
bool establish(TODBCCommunicator& communicator, Schema& current, Schema wanted) {
  if (current == wanted) return true;
  if (current != Schema::none && !communicator.dropTables()) return false;
  current = Schema::none;
  if (wanted == Schema::none) return true;
  if (!communicator.createTables()) return false;
  current = Schema::created;
  if (wanted == Schema::created) return true;
  if (wanted != Schema::filled || !communicator.generateData()) return false;
  current = Schema::filled;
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
  Progress progress;
  TODBCCommunicator communicator(owner, log, connectionString);
  if (!communicator.connect()) {
    std::fprintf(stderr, "kalvar_bench: the program cannot connect\n");
    return 1;
  }
  communicator.setProgressObserver(&progress);
  BareConnection bare;
  if (!bare.open(connectionString)) {
    std::fprintf(stderr, "kalvar_bench: the bare routine cannot connect\n");
    return 1;
  }

  // Whatever an earlier run left: drop what exists, ignoring what does not.
  communicator.dropTables();
  Schema current = Schema::none;

  constexpr std::size_t pairCount = std::size(operationPairs);
  std::vector<double> bestProgram(pairCount, 1e300);
  std::vector<double> bestBare(pairCount, 1e300);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t pair = 0; pair < pairCount; ++pair) {
      const OperationPair& operation = operationPairs[pair];
      for (int side = 0; side < 2 * operation.repeats; ++side) {
        const bool programSide = (side + round) % 2 == 0;
        if (!establish(communicator, current, operation.needs)) {
          std::fprintf(stderr, "kalvar_bench: cannot set up %s\n", operation.name);
          return 1;
        }
        bool ok = false;
        const double seconds = programSide
                                   ? timed([&] { return operation.program(communicator); }, ok)
                                   : timed([&] { return operation.bare(bare); }, ok);
        if (!ok) {
          std::fprintf(stderr, "kalvar_bench: %s failed (%s)\n", operation.name,
                       programSide ? "program" : "bare");
          return 1;
        }
        current = operation.leaves;
        double& best = programSide ? bestProgram[pair] : bestBare[pair];
        best = std::min(best, seconds);
      }
    }
  }
  establish(communicator, current, Schema::none);

  std::printf("%s\nbest of %d rounds\n", maskPasswords(connectionString).c_str(), rounds);
  std::printf("%-16s %6s %12s %12s %8s\n", "operation", "runs", "program [s]", "bare [s]", "ratio");
  for (std::size_t pair = 0; pair < pairCount; ++pair)
    std::printf("%-16s %6d %12.4f %12.4f %8.3f\n", operationPairs[pair].name,
                rounds * operationPairs[pair].repeats, bestProgram[pair], bestBare[pair],
                bestProgram[pair] / bestBare[pair]);
  return 0;
}

}  // namespace kalvar::bench

int main(int argc, char** argv) { return kalvar::bench::run(argc, argv); }

#include "odbc/connectattempt.h"

#include <sqlext.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/connectionstring.h"
#include "core/text.h"
#include "odbc/traced.h"

namespace kalvar {

namespace {

constexpr SQLSMALLINT completedCapacity = 1023;
constexpr std::chrono::milliseconds waitingInterval{100};

std::atomic<int> givenUpAttempts{0};

// What the attempt's thread and the connect waiting for it share.
struct Attempt {
  OdbcHandle environment{SQL_HANDLE_ENV};
  OdbcHandle connection{SQL_HANDLE_DBC};
  std::vector<SQLCHAR> input;
  SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT;
  std::array<SQLCHAR, completedCapacity + 1> completed{};
  SQLSMALLINT completedLength = 0;
  SQLRETURN rc = SQL_ERROR;

  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool givenUp = false;
};

void runAttempt(const std::shared_ptr<Attempt>& attempt) {
  const SQLRETURN rc = SQLDriverConnect(attempt->connection.get(), nullptr, attempt->input.data(),
                                        SQL_NTS, attempt->completed.data(), completedCapacity,
                                        &attempt->completedLength, attempt->completion);
  bool givenUp = false;
  {
    const std::lock_guard lock(attempt->mutex);
    attempt->rc = rc;
    attempt->done = true;
    givenUp = attempt->givenUp;
  }
  attempt->ended.notify_all();
  if (!givenUp) return;
  // Nobody waits any more: a session the driver opened after all is ended again.
  if (succeeded(rc)) SQLDisconnect(attempt->connection.get());
  attempt->connection.reset();
  attempt->environment.reset();
  --givenUpAttempts;
}

}  // namespace

int connectAttemptsStillInDrivers() noexcept { return givenUpAttempts.load(); }

std::optional<ConnectAttemptResult> attemptConnect(OdbcHandle& environment, OdbcHandle& connection,
                                                   const std::string& connectionString,
                                                   SQLUSMALLINT completion,
                                                   const std::function<bool(double)>& waiting) {
  const auto start = std::chrono::steady_clock::now();
  const auto secondsWaited = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  if (!waiting) {
    std::vector<SQLCHAR> input(connectionString.begin(), connectionString.end());
    input.push_back(0);
    std::array<SQLCHAR, completedCapacity + 1> completed{};
    ConnectAttemptResult result;
    result.rc = SQLDriverConnect(connection.get(), nullptr, input.data(), SQL_NTS, completed.data(),
                                 completedCapacity, &result.completedLength, completion);
    result.completed = textFromBuffer(completed.data(), completed.size());
    result.seconds = secondsWaited();
    traced("SQLDriverConnect", SQL_HANDLE_DBC, connection.get(), result.rc,
           maskPasswords(connectionString));
    return result;
  }
  auto attempt = std::make_shared<Attempt>();
  attempt->environment = std::move(environment);
  attempt->connection = std::move(connection);
  attempt->input.assign(connectionString.begin(), connectionString.end());
  attempt->input.push_back(0);
  attempt->completion = completion;

  std::thread thread([attempt] { runAttempt(attempt); });
  // True when the attempt was still inside the driver: it is then its own.
  const auto giveUp = [&] {
    const std::lock_guard lock(attempt->mutex);
    if (attempt->done) return false;
    attempt->givenUp = true;
    ++givenUpAttempts;
    return true;
  };
  for (;;) {
    {
      std::unique_lock lock(attempt->mutex);
      if (attempt->ended.wait_for(lock, waitingInterval, [&] { return attempt->done; })) break;
    }
    bool keepWaiting = true;
    try {
      keepWaiting = waiting(secondsWaited());
    } catch (...) {
      if (giveUp()) {
        thread.detach();
        throw;
      }
      thread.join();
      environment = std::move(attempt->environment);
      connection = std::move(attempt->connection);
      throw;
    }
    if (!keepWaiting && giveUp()) {
      thread.detach();
      return std::nullopt;
    }
  }
  thread.join();
  environment = std::move(attempt->environment);
  connection = std::move(attempt->connection);
  // Recorded here, on the connect's own thread, once the attempt has handed its handles back.
  traced("SQLDriverConnect", SQL_HANDLE_DBC, connection.get(), attempt->rc,
         maskPasswords(connectionString));
  return ConnectAttemptResult{attempt->rc,
                              textFromBuffer(attempt->completed.data(), attempt->completed.size()),
                              attempt->completedLength, secondsWaited()};
}

}  // namespace kalvar

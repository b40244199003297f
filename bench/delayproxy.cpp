#include "bench/delayproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>

namespace kalvar::bench {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void noDelay(int socket) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One direction: what is read from one socket is written to the other once its delay has
// passed, in the order read. The end of the input is passed on as a shutdown of the output.
class Pipe {
 public:
  Pipe(int from, int to, std::chrono::milliseconds delay)
      : from_(from), to_(to), delay_(delay), reader_([this] { read(); }), writer_([this] {
          write();
        }) {}
  ~Pipe() {
    reader_.join();
    writer_.join();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

 private:
  struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;  // empty: the input ended
  };

  void read() {
    std::vector<char> buffer(65536);
    for (;;) {
      const ssize_t got = ::recv(from_, buffer.data(), buffer.size(), 0);
      Chunk chunk{Clock::now() + delay_, {}};
      if (got > 0) chunk.bytes.assign(buffer.begin(), buffer.begin() + got);
      {
        const std::lock_guard lock(mutex_);
        chunks_.push_back(std::move(chunk));
      }
      changed_.notify_all();
      if (got <= 0) return;
    }
  }

  void write() {
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !chunks_.empty(); });
        chunk = std::move(chunks_.front());
        chunks_.pop_front();
      }
      std::this_thread::sleep_until(chunk.due);
      if (chunk.bytes.empty()) {
        ::shutdown(to_, SHUT_WR);
        return;
      }
      std::size_t sent = 0;
      while (sent < chunk.bytes.size()) {
        const ssize_t put =
            ::send(to_, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
          // The other side is gone: the input is read to its end and dropped.
          ::shutdown(from_, SHUT_RD);
          break;
        }
        sent += static_cast<std::size_t>(put);
      }
    }
  }

  int from_;
  int to_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> chunks_;
  std::thread reader_;
  std::thread writer_;
};

}  // namespace

struct DelayProxy::Session {
  Session(int clientSocket, int serverSocket, std::chrono::milliseconds delay)
      : client(clientSocket),
        server(serverSocket),
        up(client, server, delay),
        down(server, client, delay) {}
  ~Session() {
    // Wakes both readers; the pipes then end.
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
  }
  int client;
  int server;
  Pipe up;
  Pipe down;
};

DelayProxy::DelayProxy(std::uint16_t targetPort, std::chrono::milliseconds delay)
    : targetPort_(targetPort), delay_(delay) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept(); });
}

DelayProxy::~DelayProxy() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  // Each session's destructor shuts its sockets, then the pipes' threads are joined.
  std::vector<std::unique_ptr<Session>> sessions;
  {
    const std::lock_guard lock(mutex_);
    sessions.swap(sessions_);
  }
  std::vector<std::pair<int, int>> sockets;
  for (const auto& session : sessions) sockets.emplace_back(session->client, session->server);
  for (auto& session : sessions) {
    ::shutdown(session->client, SHUT_RDWR);
    ::shutdown(session->server, SHUT_RDWR);
  }
  sessions.clear();
  for (const auto& [client, server] : sockets) {
    ::close(client);
    ::close(server);
  }
  if (listener_ >= 0) ::close(listener_);
}

void DelayProxy::accept() {
  for (;;) {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in target = loopback(targetPort_);
    if (server < 0 ||
        ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    noDelay(client);
    noDelay(server);
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(client);
      ::close(server);
      return;
    }
    sessions_.push_back(std::make_unique<Session>(client, server, delay_));
  }
}

}  // namespace kalvar::bench

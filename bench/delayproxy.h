// A loopback TCP proxy that holds every chunk it carries for a fixed delay before passing it on,
// in each direction: a client that connects to its port talks to the server behind it as over a
// link whose round trip is twice the delay.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalvar::bench {

class DelayProxy {
 public:
  // Listens on an unused loopback port for connections to targetPort on 127.0.0.1; port() is 0
  // when it cannot listen.
  DelayProxy(std::uint16_t targetPort, std::chrono::milliseconds delay);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  std::uint16_t port() const noexcept { return port_; }

 private:
  struct Session;
  void accept();

  std::uint16_t targetPort_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Session>> sessions_;
  std::thread acceptor_;
};

}  // namespace kalvar::bench

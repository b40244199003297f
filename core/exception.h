// The program's base exception: a message text and a help context that stays 0.
#pragma once

#include <exception>
#include <string>

namespace kalvar {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  int helpContext() const noexcept { return helpContext_; }

 private:
  std::string message_;
  int helpContext_ = 0;
};

}  // namespace kalvar

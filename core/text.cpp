#include "core/text.h"

#include <algorithm>
#include <cstring>

namespace kalvar {

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
  });
}

std::string_view blanksTrimmed(std::string_view text) noexcept {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string unpadded(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::size_t completeUtf8Length(const char* text, std::size_t length) noexcept {
  // Walk back over at most three continuation bytes to the lead byte of the last sequence.
  std::size_t lead = length;
  std::size_t continuation = 0;
  while (lead > 0 && continuation < 4) {
    const auto byte = static_cast<unsigned char>(text[lead - 1]);
    if ((byte & 0xC0) != 0x80) break;
    --lead;
    ++continuation;
  }
  if (lead == 0) return length;  // no lead byte: not UTF-8 we can judge, keep as is
  const auto byte = static_cast<unsigned char>(text[lead - 1]);
  std::size_t needed;
  if (byte < 0x80)
    needed = 0;
  else if ((byte & 0xE0) == 0xC0)
    needed = 1;
  else if ((byte & 0xF0) == 0xE0)
    needed = 2;
  else if ((byte & 0xF8) == 0xF0)
    needed = 3;
  else
    return length;  // an invalid byte is not a cut sequence
  return continuation < needed ? lead - 1 : length;
}

std::string textFromBuffer(const unsigned char* buffer, std::size_t capacity) {
  const char* text = reinterpret_cast<const char*>(buffer);
  const std::size_t length = strnlen(text, capacity);
  return std::string(text, completeUtf8Length(text, length));
}

}  // namespace kalvar

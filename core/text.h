// Byte-buffer text helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvar {

// Whether a and b are the same text without regard to ASCII case, whatever the locale:
// connection-string keywords, driver and library names, the settings file's names.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

// text without the blanks and tabs around it.
std::string_view blanksTrimmed(std::string_view text) noexcept;

// text without the spaces after it: the padding of a CHAR column's value.
std::string unpadded(std::string_view text);

// Length of the longest prefix of text[0, length) that does not end inside a UTF-8 sequence:
// a value cut by a fixed byte buffer must not show a broken character.
std::size_t completeUtf8Length(const char* text, std::size_t length) noexcept;

// The zero-terminated text in a byte buffer of the given capacity, with a cut trailing UTF-8
// sequence dropped.
std::string textFromBuffer(const unsigned char* buffer, std::size_t capacity);

}  // namespace kalvar

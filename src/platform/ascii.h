// ASCII upper-casing, the only case folding the system knows (as DOS folds names and READIN
// folds a typed line): a to z become A to Z; every other byte, and any other value, stays.
#pragma once

#include <string>

namespace cat {

constexpr int asciiUpper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }
constexpr unsigned char asciiUpper(unsigned char c) { return static_cast<unsigned char>(asciiUpper(static_cast<int>(c))); }
constexpr char asciiUpper(char c) { return static_cast<char>(asciiUpper(static_cast<unsigned char>(c))); }
inline std::string asciiUpper(std::string s) {
  for (char& c : s) c = asciiUpper(c);
  return s;
}

}  // namespace cat

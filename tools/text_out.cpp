// Names and texts written on lines, in JSON and in CSV.
#include "text_out.h"

#include <algorithm>
#include <cstdio>

namespace cat::txt {

namespace {

// The length of the valid UTF-8 sequence at the start of s (1 to 4), or 0 when it is none.
size_t sequence(std::string_view s) {
  // The cast keeps bytes of 128 and more from turning negative where char is signed. b(0) is read
  // unchecked, so s must not be empty; both callers pass a rest that starts before the end.
  const auto b = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of s is refused here, before the loop reads its later bytes.
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // The lead byte alone does not rule out overlong forms (E0 80 80 gives 0), surrogates (ED A0 80
  // gives 0xD800) or values past 0x10FFFF (F4 90 80 80 gives 0x110000).
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void escaped(std::string& o, unsigned char c) {
  static const char* const kDigits = "0123456789ABCDEF";
  o += "\\x";
  o.push_back(kDigits[c >> 4]);
  o.push_back(kDigits[c & 15]);
}

}  // namespace

bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = sequence(s.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string shown(std::string_view s) {
  // Printable ASCII, as most names are, is shown as it is.
  if (std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(s);
  std::string o;
  o.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = sequence(s.substr(i));
    // sequence() takes control characters as valid single bytes, so they are tested separately.
    // After a bad byte only that byte is skipped, so E2 41 becomes \xE2A and the A survives.
    if (n == 0 || c < 0x20 || c == 0x7F) {
      escaped(o, c);
      ++i;
    } else {
      o.append(s.substr(i, n));
      i += n;
    }
  }
  return o;
}

std::string textOf(std::string_view bytes) { return isUtf8(bytes) ? std::string(bytes) : shown(bytes); }

std::string hostPath(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

std::string hex(std::string_view bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string o;
  o.reserve(bytes.size() * 2);
  // Taking each char as unsigned keeps c >> 4 within 0 to 15, the range of kDigits.
  for (unsigned char c : bytes) {
    o.push_back(kDigits[c >> 4]);
    o.push_back(kDigits[c & 15]);
  }
  return o;
}

// Appends to o. Bytes from 0x20 up, other than the quote and the backslash, pass unchanged, so s
// must already be valid UTF-8.
void jsonString(std::string& o, std::string_view s) {
  o.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\b': o += "\\b"; break;
      case '\f': o += "\\f"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", c);
          o += u;
        } else {
          o.push_back(static_cast<char>(c));
        }
    }
  }
  o.push_back('"');
}

void jsonName(std::string& o, const std::string& indent, std::string_view key, std::string_view bytes, bool last) {
  const bool utf8 = isUtf8(bytes);
  o += indent;
  jsonString(o, key);
  o += ": ";
  // shown() leaves no invalid byte, which meets jsonString's need for valid UTF-8.
  jsonString(o, utf8 ? std::string(bytes) : shown(bytes));
  if (!utf8) {
    // This comma parts the two members; the one after the pair depends on last.
    o += ",\n" + indent;
    jsonString(o, std::string(key) + "Bytes");
    o += ": \"" + hex(bytes) + "\"";
  }
  o += last ? "\n" : ",\n";
}

void csvField(std::string& o, std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    o += s;
    return;
  }
  o.push_back('"');
  for (char c : s) {
    // A quote is written twice: a"b becomes "a""b".
    if (c == '"') o.push_back('"');
    o.push_back(c);
  }
  o.push_back('"');
}

std::string csvField(std::string_view s) {
  std::string o;
  csvField(o, s);
  return o;
}

}  // namespace cat::txt

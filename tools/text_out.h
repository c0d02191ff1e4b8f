// How catsuite writes names and texts of any bytes: on a line (table, check's findings) with
// control bytes and bytes that are not UTF-8 shown escaped, so that each finding stays one line;
// in JSON as valid strings, with the bytes of a name that is not UTF-8 kept in a second field; in
// CSV quoted as RFC 4180 asks; and paths with the host's one separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cat::txt {

// True when the bytes are valid UTF-8.
bool isUtf8(std::string_view bytes);

// The bytes as one line shows them: valid UTF-8 as it is, but each control character (0 to 31,
// 127) and each byte that is not part of valid UTF-8 written as \xNN (hexadecimal, upper case).
std::string shown(std::string_view bytes);

// Text that JSON and CSV carry for a name: the name itself when it is valid UTF-8, else shown().
std::string textOf(std::string_view bytes);

// A path as the host writes it: its separators the host's own (a backslash on Windows).
std::string hostPath(std::string path);

// Bytes in hexadecimal, two upper-case digits a byte.
std::string hex(std::string_view bytes);

// A JSON string (quotes included) of valid UTF-8, escaped as the JSON library escapes it.
void jsonString(std::string& o, std::string_view utf8);
// A JSON member for a name of any bytes: "key": text, and when the name is not valid UTF-8 also
// "keyBytes": its bytes in hexadecimal. Members follow in the JSON library's order (keyBytes
// right after key). indent: the blanks before each member; no comma after the last member.
void jsonName(std::string& o, const std::string& indent, std::string_view key, std::string_view bytes, bool last);

// A CSV field as RFC 4180 has it: quoted when it holds a comma, a quote, CR or LF, a quote
// doubled inside.
void csvField(std::string& o, std::string_view text);
std::string csvField(std::string_view text);

}  // namespace cat::txt

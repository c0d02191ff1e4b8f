// Directory dumps, record by record.
#include "catalog_dump.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "catalog_report.h"
#include "files/format.h"

namespace cat::report {

namespace {

// A JSON string as the JSON library writes it (UTF-8 kept as it is).
void jsonString(std::string& o, const std::string& s) {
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

void number(std::string& o, long v) {
  char b[24];
  char* p = b + sizeof b;
  const bool neg = v < 0;
  unsigned long x = neg ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  do {
    *--p = static_cast<char>('0' + x % 10);
    x /= 10;
  } while (x > 0);
  if (neg) *--p = '-';
  o.append(p, static_cast<size_t>(b + sizeof b - p));
}

// A field of the CSV: quoted when it holds a comma or a quote.
void csvField(std::string& o, const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) {
    o += s;
    return;
  }
  o.push_back('"');
  for (char c : s) {
    if (c == '"') o.push_back('"');
    o.push_back(c);
  }
  o.push_back('"');
}

void jsonMap(std::string& o, const MapRecord& m) {
  // The keys in the JSON library's order (sorted), two blanks a level.
  auto field = [&o](const char* key, long v, bool last = false) {
    o += "      \"";
    o += key;
    o += "\": ";
    number(o, v);
    o += last ? "\n" : ",\n";
  };
  o += "    {\n";
  field("bits", m.bits);
  field("byte", m.byte);
  field("cols", m.cols);
  field("index", m.index);
  field("item", m.item);
  field("itro", m.itro);
  o += "      \"name\": ";
  jsonString(o, printable(m.name));
  o += ",\n      \"nameBytes\": \"";
  o += hex(m.nameBytes);
  o += "\",\n";
  field("reserved", m.reserved);
  field("status", m.status);
  field("subj", m.subj);
  field("type", m.type, true);
  o += "    }";
}

void tableRow(std::string& o, const MapRecord& m) {
  const std::string name = printable(m.name);
  char line[160];
  std::snprintf(line, sizeof line, "%5d  ", m.index);
  o += line;
  o += name;
  o.append(shownWidth(name) < 16 ? 16 - shownWidth(name) : 0, ' ');
  std::snprintf(line, sizeof line, " %4d %6d %5d %5d %5d %5d %5d %5d %5d\n", m.bits, m.status, m.type, m.reserved,
                m.subj, m.item, m.itro, m.cols, m.byte);
  o += line;
}

void csvRow(std::string& o, const MapRecord& m) {
  number(o, m.index);
  o.push_back(',');
  csvField(o, printable(m.name));
  for (int v : {m.bits, m.status, m.type, m.reserved, m.subj, m.item, m.itro, m.cols, m.byte}) {
    o.push_back(',');
    number(o, v);
  }
  o.push_back('\n');
}

}  // namespace

void writeDump(std::ostream& out, const suite::Bytes& bytes, const std::string& file, DumpForm form) {
  const size_t records = bytes.size() / DIR_RECORD_BYTES;
  const int last = records == 0 ? 0 : dir_header_last(bytes.data());
  const int held = static_cast<int>(records * DIR_ENTRIES_PER_RECORD);
  const int maps = last >= 2 ? std::min(last, held) - 1 : 0;
  std::string o;
  o.reserve(1 << 16);
  auto flush = [&out, &o](bool always) {
    if (always || o.size() >= (1 << 16) - 512) {
      out.write(o.data(), static_cast<std::streamsize>(o.size()));
      o.clear();
    }
  };
  switch (form) {
    case DumpForm::Table: {
      o += "last entry index " + std::to_string(last) + ", " + std::to_string(maps) + " maps\n";
      char line[160];
      std::snprintf(line, sizeof line, "%5s  %-16s %4s %6s %5s %5s %5s %5s %5s %5s %5s\n", "INDEX", "NAME", "BITS",
                    "STATUS", "TYPE", "RESV", "SUBJ", "ITEM", "ITRO", "COLS", "BYTE");
      o += line;
      break;
    }
    case DumpForm::Json:
      o += "{\n  \"file\": ";
      o += nlohmann::json(file).dump();
      o += ",\n  \"last\": ";
      number(o, last);
      o += ",\n  \"length\": ";
      number(o, static_cast<long>(bytes.size()));
      o += maps == 0 ? ",\n  \"maps\": []\n}\n" : ",\n  \"maps\": [\n";
      break;
    case DumpForm::Csv: o += "index,name,bits,status,type,reserved,subj,item,itro,cols,byte\n"; break;
  }
  for (int e = 2; e <= maps + 1; ++e) {
    const MapRecord m = entryAt(bytes, e);
    switch (form) {
      case DumpForm::Table: tableRow(o, m); break;
      case DumpForm::Json:
        jsonMap(o, m);
        o += e <= maps ? ",\n" : "\n  ]\n}\n";
        break;
      case DumpForm::Csv: csvRow(o, m); break;
    }
    flush(false);
  }
  flush(true);
}

}  // namespace cat::report

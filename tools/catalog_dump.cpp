// Directory dumps, record by record.
#include "catalog_dump.h"

#include <algorithm>
#include <cstdio>

#include "catalog_report.h"
#include "files/format.h"
#include "text_out.h"

namespace cat::report {

namespace {

// Digits are written from the end of the buffer backwards, lowest first, so nothing has to be
// reversed; 24 bytes hold the 19 digits and the sign of a 64-bit long.
void number(std::string& o, long v) {
  char b[24];
  char* p = b + sizeof b;
  const bool neg = v < 0;
  // Negated as unsigned, because the lowest long has no positive counterpart and negating it as
  // signed would overflow.
  unsigned long x = neg ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  // The body runs at least once, so that 0 gives "0" and not an empty string.
  do {
    *--p = static_cast<char>('0' + x % 10);
    x /= 10;
  } while (x > 0);
  if (neg) *--p = '-';
  o.append(p, static_cast<size_t>(b + sizeof b - p));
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
  txt::jsonString(o, printable(m.name));
  o += ",\n      \"nameBytes\": \"";
  o += txt::hex(m.nameBytes);
  o += "\",\n";
  field("reserved", m.reserved);
  field("status", m.status);
  field("subj", m.subj);
  field("type", m.type, true);
  // No line end here: writeDump adds the comma or the closing brackets, as only it knows whether
  // another map follows.
  o += "    }";
}

void tableRow(std::string& o, const MapRecord& m) {
  const std::string name = printable(m.name);
  char line[160];
  std::snprintf(line, sizeof line, "%5d  ", m.index);
  o += line;
  o += name;
  // Padded by hand to 16 columns of shown width, since a printf width would count bytes; a wider
  // name gets no padding and pushes its row to the right.
  o.append(shownWidth(name) < 16 ? 16 - shownWidth(name) : 0, ' ');
  std::snprintf(line, sizeof line, " %4d %6d %5d %5d %5d %5d %5d %5d %5d\n", m.bits, m.status, m.type, m.reserved,
                m.subj, m.item, m.itro, m.cols, m.byte);
  o += line;
}

void csvRow(std::string& o, const MapRecord& m) {
  number(o, m.index);
  o.push_back(',');
  txt::csvField(o, printable(m.name));
  for (int v : {m.bits, m.status, m.type, m.reserved, m.subj, m.item, m.itro, m.cols, m.byte}) {
    o.push_back(',');
    number(o, v);
  }
  o.push_back('\n');
}

}  // namespace

void writeDump(std::ostream& out, const suite::Bytes& bytes, uint64_t length, const std::string& file, DumpForm form) {
  const size_t records = std::min<size_t>(bytes.size(), DIR_MAX_BYTES) / DIR_RECORD_BYTES;
  const int last = records == 0 ? 0 : dir_header_last(bytes.data());
  const int held = static_cast<int>(records * DIR_ENTRIES_PER_RECORD);
  // Entry 1 is the header, hence the 1 taken off. A last index beyond the whole records is cut to
  // what they hold: last 10 with 8 entries held gives 7 maps, entries 2 to 8.
  const int maps = last >= 2 ? std::min(last, held) - 1 : 0;
  std::string o;
  o.reserve(1 << 16);
  auto flush = [&out, &o](bool always) {
    // Written out 512 bytes short of the reserved size, so that a row of up to 512 bytes fits
    // before the next check without the string growing.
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
      o += "{\n";
      txt::jsonName(o, "  ", "file", file, false);
      o += "  \"last\": ";
      number(o, last);
      o += ",\n  \"length\": ";
      number(o, static_cast<long>(length));
      // Without maps the loop below never runs, so the array and the object are closed here.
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
        // With 3 maps, entries 2 and 3 get a comma and entry 4 (maps + 1) closes the document.
        o += e <= maps ? ",\n" : "\n  ]\n}\n";
        break;
      case DumpForm::Csv: csvRow(o, m); break;
    }
    flush(false);
  }
  flush(true);
}

}  // namespace cat::report

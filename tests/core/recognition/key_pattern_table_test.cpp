// The text keys that go through regular expressions, pinned to the results
// they gave before their patterns were rewritten to run in linear time.
//
// tests/fixtures/text_keys/key_table.tsv holds the inputs (names, titles and
// credits taken from the other tests and from the MusicBrainz answers in
// tests/fixtures) with the result of every key. Beside them, thousands of
// short texts made of the pieces the patterns care about (white space of
// every kind, line breaks before the end, brackets, featuring words, digits of
// other scripts, case-folding letters, broken UTF-8) are pinned by one CRC-32
// of all their results per key.
//
// Setting ORV_WRITE_KEY_TABLE rewrites the table from the keys as they are,
// keeping its inputs; only do so when a key is meant to change.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/lookup_keys.h"
#include "recognition/copy_finders.h"
#include "support/numbers.h"
#include "support/text.h"
#include "testlib/scripted_music_database.h"
#include "testlib/test_paths.h"
#include "textkeys/album_disc_text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv {
namespace {

constexpr std::string_view kAbsent = "\\-";

std::string shown(const std::optional<std::string>& value) {
  return value ? *value : std::string(kAbsent);
}

std::string discSplit(const std::string& album) {
  const auto split = AlbumDiscText::split(album);
  if (!split) return std::string(kAbsent);
  return split->album + "|" + numbers::format(split->disc) + "|" +
         (split->total ? numbers::format(*split->total) : "") + "|" +
         (split->bracketed ? "bracketed" : "");
}

// Every name the browser is asked for: the whole credit, then its lead.
std::string leadAsked(const std::string& credit) {
  test::ScriptedMusicDatabase db;
  (void)db.artistMBIDOrLead(credit);
  return text::join(db.calls(), "|");
}

struct Key {
  std::string name;
  std::function<std::string(const std::string&)> of;
};

const std::vector<Key>& keys() {
  static const std::vector<Key> list = {
      {"lookupFullNameKey", [](const std::string& s) { return LookupKeys::fullNameKey(s); }},
      {"lookupArtistKeys",
       [](const std::string& s) {
         const auto keys = LookupKeys::artistKeys(s);
         return text::join({keys.begin(), keys.end()}, "|");
       }},
      {"lookupTitleKey", [](const std::string& s) { return LookupKeys::titleKey(s); }},
      {"searchSeedTitle",
       [](const std::string& s) { return CandidateSelection::searchSeedTitle(s); }},
      {"albumDiscSplit", discSplit},
      {"featuredCredit",
       [](const std::string& s) { return shown(ShazamPrimaryRules::featuredCredit(s)); }},
      {"artistMBIDOrLead", leadAsked},
  };
  return list;
}

// One cell: backslash, tab, line feed and carriage return escaped, other
// control bytes as \xNN.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescaped(std::string_view cell) {
  std::string out;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != '\\' || i + 1 == cell.size()) {
      out += cell[i];
      continue;
    }
    const char next = cell[++i];
    if (next == 't') {
      out += '\t';
    } else if (next == 'n') {
      out += '\n';
    } else if (next == 'r') {
      out += '\r';
    } else if (next == 'x' && i + 2 < cell.size()) {
      out += static_cast<char>(std::stoi(std::string(cell.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

// Short texts of the pieces the patterns turn on, the same ones every run.
std::vector<std::string> madeTexts() {
  static const std::vector<std::string> pieces = {
      " ",        "  ",      "\t",     "\n",     "\r\n",   "\r",     "\v",     "\f",
      "\u00A0",   "\u0085",  "\u2028", "\u3000", "(",      ")",      "[",      "]",
      "feat",     "feat.",   "FEAT",   "Feat.",  "ft",     "ft.",    "FT.",    "featuring",
      "with",     "&",       "and",    "AND",    "x",      "vs",     "vs.",    ",",
      "-",        " - ",     "\u2013", "/",      "the ",   "The ",   "2",      "12",
      "07",       "\u0662",  "(2)",    "cd",     "CD",     "disc",   "Disk",   "of",
      "one",      "two",     "ten",    "live",   "LIVE",   "a",      "B",      "song",
      "\u00E9",   "e\u0301", "\u00DF", "\u017F", "\uFB01", "\u212A", "\u00F6", "\u591C",
      ":",        ";",       "_",      "~",      "#",      ".",      "*",      "\xFF",
      "\xE2\x80", "|",       "\u2019", "\u00BD",
  };
  std::mt19937 random(51);
  std::vector<std::string> texts;
  for (int i = 0; i < 6000; ++i) {
    std::string s;
    const std::uint32_t count = 1 + random() % 14;
    for (std::uint32_t k = 0; k < count; ++k) s += pieces[random() % pieces.size()];
    texts.push_back(std::move(s));
  }
  return texts;
}

std::string digest(const Key& key, const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& s : texts) {
    all += key.of(s);
    all += '\x1F';
  }
  static constexpr char hex[] = "0123456789abcdef";
  const std::uint32_t crc = LookupKeys::crc32(all);
  std::string out;
  for (int shift = 28; shift >= 0; shift -= 4) out += hex[(crc >> shift) & 0xF];
  return out;
}

struct Table {
  std::vector<std::string> header;
  std::map<std::string, std::string> digests;  // key -> CRC-32
  std::vector<std::vector<std::string>> rows;  // input, then one result per key
};

Table readTable(const std::string& path) {
  Table table;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells = text::split(line, "\t");
    if (table.header.empty()) {
      table.header = cells;
    } else if (cells[0] == "\\digest" && cells.size() == 3) {
      table.digests[cells[1]] = cells[2];
    } else {
      for (std::string& cell : cells) cell = unescaped(cell);
      table.rows.push_back(std::move(cells));
    }
  }
  return table;
}

void writeTable(const std::string& path, const Table& old) {
  std::ofstream out(path, std::ios::binary);
  out << "# The results of the text keys, one column a key; \\\\- stands for an absent result.\n"
         "# Written by key_pattern_table_test with ORV_WRITE_KEY_TABLE set.\n";
  out << "input";
  for (const Key& key : keys()) out << '\t' << key.name;
  out << '\n';
  const std::vector<std::string> texts = madeTexts();
  for (const Key& key : keys())
    out << "\\digest\t" << key.name << '\t' << digest(key, texts) << '\n';
  for (const auto& row : old.rows) {
    out << escaped(row[0]);
    for (const Key& key : keys()) out << '\t' << escaped(key.of(row[0]));
    out << '\n';
  }
}

TEST(KeyPatternTable, EveryKeyGivesTheResultsItGaveBefore) {
  const std::string path = test::fixture("text_keys/key_table.tsv");
  const Table table = readTable(path);
  ASSERT_GT(table.rows.size(), 1000u);
  if (std::getenv("ORV_WRITE_KEY_TABLE")) {
    writeTable(path, table);
    GTEST_SKIP() << "rewrote " << path;
  }
  ASSERT_EQ(table.header.size(), keys().size() + 1);
  for (std::size_t k = 0; k < keys().size(); ++k) {
    const Key& key = keys()[k];
    ASSERT_EQ(table.header[k + 1], key.name);
    int wrong = 0;
    for (const auto& row : table.rows) {
      ASSERT_EQ(row.size(), keys().size() + 1) << escaped(row[0]);
      const std::string now = key.of(row[0]);
      if (now != row[k + 1] && ++wrong <= 5) {
        ADD_FAILURE() << key.name << " of \"" << escaped(row[0]) << "\": now \"" << escaped(now)
                      << "\", before \"" << escaped(row[k + 1]) << "\"";
      }
    }
  }
}

TEST(KeyPatternTable, EveryKeyGivesTheResultsItGaveBeforeForMadeTexts) {
  const Table table = readTable(test::fixture("text_keys/key_table.tsv"));
  const std::vector<std::string> texts = madeTexts();
  for (const Key& key : keys()) {
    ASSERT_TRUE(table.digests.contains(key.name)) << key.name;
    EXPECT_EQ(digest(key, texts), table.digests.at(key.name)) << key.name;
  }
}

}  // namespace
}  // namespace orv

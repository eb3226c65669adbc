#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "safety/file_identity_reader.h"
#include "testlib/temp_dir.h"
#include "undo/sqlite_db.h"
#include "undo/undo_journal.h"

// Files, folders and database reads shared by the tests of writing, undoing
// and recovering through the undo journal.
namespace orv::test {

inline std::string sha(const std::string& path) {
  return FileIdentityReader::sha256Hex(path);
}

inline std::string textOf(const std::string& path) {
  std::vector<std::uint8_t> bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

inline std::uint32_t permissionsOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

inline std::uint64_t inodeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_ino;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Hidden entries of a folder: what an interrupted or failed write leaves.
inline std::vector<std::string> hiddenNamesIn(const std::string& folder) {
  std::vector<std::string> hidden;
  for (auto& name : namesIn(folder)) {
    if (name.starts_with(".")) hidden.push_back(name);
  }
  return hidden;
}

// The first column of every row of a query, as text ("" for NULL).
inline std::vector<std::string> texts(SQLiteDB& db, const std::string& sql) {
  std::vector<std::string> values;
  Statement select = db.prepare(sql);
  while (select.step()) values.push_back(select.optionalText(0).value_or(""));
  return values;
}

// An edit that appends `text` to the hidden copy.
inline UndoJournal::Edit appending(std::string text) {
  return [text](const std::string& temp) {
    std::string content = textOf(temp) + text;
    writeFile(temp, content);
  };
}

// Free space is not the question in these tests.
inline std::optional<std::int64_t> unknownFreeSpace() {
  return std::nullopt;
}

}  // namespace orv::test

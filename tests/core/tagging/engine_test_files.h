#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "safety/atomic_writer.h"
#include "support/orvellion_error.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

namespace orv::test {

// The fixture of the engine tests that make their own files: a private
// folder, the spill cache of large pictures inside it, and short songs made
// with ffmpeg.
class EngineFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ArtworkSpill::setCacheFolder(dir_.file("cache")); }
  void TearDown() override { ArtworkSpill::setCacheFolder(std::nullopt); }

  // One second of tone without tags, as dir/<name>.<ext>.
  std::string song(const std::string& ext, const std::string& name = "song") {
    const std::string path = dir_.file(name + "." + ext);
    if (!makeAudioFile(path)) ADD_FAILURE() << "ffmpeg could not make " << path;
    return path;
  }

  // Writes `tags` to the song at `path` through a hidden copy, as the
  // application does; the message of the failure, none when it was written.
  std::optional<std::string> writeThroughCopy(const TagSet& tags, const std::string& path) {
    try {
      AtomicWriter::write(path, true, {}, {},
                          [&](const std::string& copy) { engine_.write(tags, copy); });
    } catch (const OrvellionError& e) {
      return e.message();
    }
    return std::nullopt;
  }

  TempDir dir_;
  FileTagEngine engine_;
};

}  // namespace orv::test

// Catalogue recording ids: the search written as text and read back.
#include <gtest/gtest.h>

#include "catalogue/lookup_hit.h"
#include "lookup_rows.h"

namespace orv {
namespace {

using LookupFilesMapping::RecordingID;

// Takes a recording id to text and back, then tries texts that are no id and ids with unreadable
// pieces. Each round trip starts from sampleID, whose length bounds and version are unset, so a
// test fills in just what it needs. The last test turns to a hit and how it puts a chosen length
// first.
RecordingID sampleID() {
  RecordingID id;
  id.keys = {"a b", "c"};
  id.titleKey = "t";
  id.withUnknown = true;
  return id;
}

TEST(LookupRecordingID, PrintsItsNineFieldsAndReadsThemBack) {
  // An absent number prints as "-", but an empty version leaves its field empty.
  EXPECT_EQ(sampleID().string(), "lookup:a b,c|0|t||-|-|1|-|0");
  EXPECT_EQ(RecordingID::parse(sampleID().string()), sampleID());

  RecordingID full = sampleID();
  full.viaAlias = true;
  full.version = "mix+remix:club mix";
  full.low = 234.56;
  full.high = 245;
  full.length = 240;
  full.windowed = true;
  EXPECT_EQ(full.string(), "lookup:a b,c|1|t|mix+remix:club mix|234.6|245.0|1|240|1");
  const auto back = RecordingID::parse(full.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->low, 234.6);  // one decimal is what the id keeps
  EXPECT_EQ(back->high, 245.0);
  full.low = 234.6;
  EXPECT_EQ(back, full);
}

TEST(LookupRecordingID, OtherTextsAreNoRecordingIDs) {
  // Album and artist ids share the prefix, so the prefix alone cannot tell a recording id: the
  // nine fields must be there too.
  for (const char* text : {"lookup:a|0|t||-|-|1|-",      // eight fields
                           "lookup:a|0|t||-|-|1|-|0|0",  // ten
                           "a|0|t||-|-|1|-|0",           // no prefix
                           "lookup:rg-nordljus",         // an album id
                           "lookup:artist:zoe vale",     // an artist id
                           "9408b8ce-9b95-4fb0-ac70-595d054a15c6"}) {
    EXPECT_FALSE(RecordingID::parse(text)) << text;
  }
}

TEST(LookupRecordingID, UnreadablePiecesReadAsNoAndAbsent) {
  // Flags are set by "1" alone, so "true" and "yes" read as no, and empty keys between commas are
  // dropped.
  const auto id = RecordingID::parse("lookup:,a,,b,|true|t|live|x|200.0|yes|-|1");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(id->viaAlias);
  EXPECT_FALSE(id->low);
  EXPECT_EQ(id->high, 200.0);
  EXPECT_FALSE(id->withUnknown);
  EXPECT_FALSE(id->length);
  EXPECT_TRUE(id->windowed);
  // Twenty digits do not fit in 64 bits, so the length is absent instead of a wrapped number.
  EXPECT_FALSE(RecordingID::parse("lookup:a|0|t||-|-|1|99999999999999999999|0")->length);
  EXPECT_EQ(RecordingID::parse("lookup:a|0|t||-|-|1|+12|0")->length, 12);
}

TEST(LookupHit, WithLengthPutsTheLengthFirstAndDropsItsRepeats) {
  const auto h = test::hit("rg-1", {180, 240, 200, 240}, 3);
  EXPECT_EQ(h.withLength(240).song.lengths, (std::vector<std::int64_t>{240, 180, 200}));
  // Only the chosen length loses its repeats: with 300 in front, both 240s stay.
  EXPECT_EQ(h.withLength(300).song.lengths, (std::vector<std::int64_t>{300, 180, 240, 200, 240}));
  auto expected = h;
  expected.song.lengths = {240, 180, 200};
  EXPECT_EQ(h.withLength(240), expected);
}

}  // namespace
}  // namespace orv

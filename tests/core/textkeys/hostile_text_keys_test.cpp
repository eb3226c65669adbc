// Hostile texts through every text key: long runs of blanks, of opening
// brackets and of featuring words, a featuring word before a long run of
// blanks, featuring tails before line breaks that no pattern may cross, and a
// title of a million bytes in many scripts. Every key gets through each of
// them (the benchmark orv_bench_text_keys times it), and the keys whose
// patterns such texts once stalled give what their rules say.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testlib/text_key_functions.h"

namespace orv {
namespace {

using test::repeated;

struct Expected {
  const char* text;  // the hostile text's name
  const char* key;
  std::string result;
};

TEST(HostileTextKeys, EveryKeyGetsThroughEveryHostileText) {
  std::map<std::pair<std::string, std::string>, std::string> results;
  for (const test::HostileText& hostile : test::hostileTexts()) {
    for (const test::TextKeyFunction& key : test::textKeyFunctions()) {
      results[{hostile.name, key.name}] = key.of(hostile.text);
    }
  }

  const std::string blanks = "100,000 blanks";
  const std::string framed = "100,000 blanks between two letters";
  const std::string brackets = "100,000 (";
  const std::string feats = "100,000 \"feat \"";
  const std::string open = "\"(feat\" and 100,000 blanks";
  const std::string lines = "20,000 \" feat x\" before two line feeds";
  const std::string allFeats = repeated("feat ", 99'999) + "feat";
  const std::string songFeats = "song" + repeated(" feat x", 20'000);
  const std::string absent = "\\-";
  const std::vector<Expected> expected = {
      {blanks.c_str(), "LookupKeys::titleKey", ""},
      {blanks.c_str(), "LookupKeys::artistKeys", ""},
      {blanks.c_str(), "CandidateSelection::searchSeedTitle", ""},
      {blanks.c_str(), "AlbumDiscText::split", absent},
      {blanks.c_str(), "MusicBrainzAlbumBrowsing::artistMBIDOrLead", absent},
      {framed.c_str(), "LookupKeys::titleKey", "a b"},
      {framed.c_str(), "LookupKeys::fullNameKey", "a b"},
      {framed.c_str(), "LookupKeys::artistKeys", "a b"},
      {framed.c_str(), "CandidateSelection::searchSeedTitle", "a b"},
      {framed.c_str(), "AlbumDiscText::split", absent},
      {framed.c_str(), "ShazamPrimaryRules::featuredCredit", absent},
      {framed.c_str(), "ArtworkSource::decodeITunesSongGenre", absent},
      {framed.c_str(), "MusicBrainzAlbumBrowsing::artistMBIDOrLead", absent},
      {brackets.c_str(), "LookupKeys::titleKey", ""},
      {brackets.c_str(), "LookupKeys::artistKeys", ""},
      {brackets.c_str(), "CandidateSelection::searchSeedTitle", ""},
      {brackets.c_str(), "ShazamPrimaryRules::featuredCredit", absent},
      {brackets.c_str(), "ArtworkSource::decodeITunesSongGenre", absent},
      // A featuring word cuts everything after the first one.
      {feats.c_str(), "LookupKeys::titleKey", "feat"},
      {feats.c_str(), "LookupKeys::fullNameKey", allFeats},
      {feats.c_str(), "LookupKeys::artistKeys", "feat|" + allFeats},
      {feats.c_str(), "CandidateSelection::searchSeedTitle", "feat"},
      {feats.c_str(), "MusicBrainzAlbumBrowsing::artistMBIDOrLead", "feat"},
      {feats.c_str(), "AlbumDiscText::split", absent},
      {open.c_str(), "LookupKeys::titleKey", "feat x"},
      {open.c_str(), "LookupKeys::artistKeys", "feat x"},
      {open.c_str(), "CandidateSelection::searchSeedTitle", ""},
      {open.c_str(), "ShazamPrimaryRules::featuredCredit", absent},
      {open.c_str(), "MusicBrainzAlbumBrowsing::artistMBIDOrLead", absent},
      // A featuring tail runs to the end of the text: two line feeds at the
      // end stop every one of them.
      {lines.c_str(), "LookupKeys::titleKey", songFeats},
      {lines.c_str(), "LookupKeys::artistKeys", "song|" + songFeats},
      {lines.c_str(), "CandidateSelection::searchSeedTitle", "Song" + repeated(" feat x", 20'000)},
      {lines.c_str(), "MusicBrainzAlbumBrowsing::artistMBIDOrLead", "Song"},
  };
  for (const Expected& e : expected) {
    const auto found = results.find({e.text, e.key});
    ASSERT_NE(found, results.end()) << e.text << " / " << e.key;
    EXPECT_TRUE(found->second == e.result)
        << e.key << " of " << e.text << " gives \"" << found->second.substr(0, 80) << "\"";
  }
}

}  // namespace
}  // namespace orv

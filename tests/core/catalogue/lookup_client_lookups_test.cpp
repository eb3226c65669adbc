// The catalogue client's look-ups: a recording again by its id, whether two
// names are one artist, and a song's editions on an album it met.
#include <gtest/gtest.h>

#include "catalogue/lookup_keys.h"
#include "catalogue_rig.h"
#include "test_catalogues.h"

namespace orv {
namespace {

using test::CatalogueFolder;
using test::CatalogueRig;
using test::nordljus;

TEST(LookupRecording, ACandidateFoundIsLookedUpAgainFromItsID) {
  CatalogueRig rig(nordljus());
  const auto found = rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25);
  ASSERT_EQ(found.size(), 1u);
  CatalogueRig fresh(nordljus());
  EXPECT_EQ(fresh.client->lookupRecording(found[0].recordingID), found[0]);
  // The look-up taught the fresh client the albums, as a search would.
  EXPECT_TRUE(fresh.client->albumNameKnown("Nordic Nights, Vol. 2"));
  EXPECT_EQ(fresh.client->songEditions("lookup:rg-samling", "Sommarnatt", std::nullopt),
            (AlbumEditions{"2020", {"2020-06"}}));
}

TEST(LookupRecording, OtherIDsAndVanishedRowsGiveNothing) {
  CatalogueRig rig(nordljus());
  EXPECT_FALSE(rig.client->lookupRecording("9408b8ce-9b95-4fb0-ac70-595d054a15c6"));
  EXPECT_FALSE(rig.client->lookupRecording("lookup:rg-nordljus"));
  EXPECT_TRUE(rig.source->asked().empty());
  // The catalogue no longer holds the title for the id's keys.
  EXPECT_FALSE(rig.client->lookupRecording("lookup:zoe vale|0|vinterljus||215.0|215.0|0|215|0"));
  EXPECT_FALSE(rig.client->albumNameKnown("Nordljus"));
  // Nor a length inside the id's interval.
  EXPECT_FALSE(rig.client->lookupRecording("lookup:zoe vale|0|sommarnatt||250.0|260.0|0|255|0"));
}

TEST(LookupArtistAlias, NamesOfOneArtist) {
  CatalogueRig rig(nordljus());
  auto& c = *rig.client;
  // One full-name key: no file read.
  EXPECT_TRUE(c.artist("The Lanterns", "Lanterns (2)"));
  EXPECT_TRUE(c.artist("ZOË VALE", "Zoe Vale"));
  EXPECT_TRUE(rig.source->asked().empty());
  EXPECT_FALSE(c.artist("", "Zoë Vale"));
  EXPECT_FALSE(c.artist("Zoë Vale", "  "));
  EXPECT_FALSE(c.artist("夜の灯台", "夜の灯台"));  // no key at all
  // A variant of the other name, either way round, and two variants of one
  // artist.
  EXPECT_TRUE(c.artist("Zoë Vale", "Zoe Wale"));
  EXPECT_TRUE(c.artist("Z. Vale", "Zoë Vale"));
  EXPECT_TRUE(c.artist("Z. Vale", "ZV"));
  EXPECT_FALSE(c.artist("Zoë Vale", "Mira & Oskar"));
}

TEST(LookupArtistAlias, AFailedReadFailsTheQuestion) {
  CatalogueRig rig(nordljus());
  rig.source->failing = {LookupKeys::artistFile("z vale")};
  EXPECT_NE(test::failureOf([&] { rig.client->artist("Z. Vale", "ZV"); }), "no failure");
}

TEST(LookupSongEditions, OnlyForAlbumsAndSongsASearchMet) {
  CatalogueRig rig(nordljus());
  auto& c = *rig.client;
  EXPECT_FALSE(c.songEditions("lookup:rg-nordljus", "Sommarnatt", std::nullopt));
  // An album learnt from the artist's album list has no song dates.
  c.albumReleaseGroups("lookup:artist:zoe vale");
  EXPECT_FALSE(c.songEditions("lookup:rg-nordljus", "Sommarnatt", std::nullopt));
  c.searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25);
  EXPECT_EQ(c.songEditions("lookup:rg-nordljus", "Sommarnatt (Live)", LengthRange{1, 2}),
            (AlbumEditions{"2019-03-01", {"2019-03-01"}}));
  EXPECT_FALSE(c.songEditions("rg-nordljus", "Sommarnatt", std::nullopt));
  EXPECT_FALSE(c.songEditions("lookup:rg-nordljus", "Vinterljus", std::nullopt));
  EXPECT_FALSE(c.songEditions("lookup:artist:zoe vale", "Sommarnatt", std::nullopt));
}

}  // namespace
}  // namespace orv

/*
 * Checks that the offline switches do nothing by default: no song is listed, no cover times out
 * even while a song is bound, and the loader claims no request. Called directly, that loader still
 * throws notConnectedToInternet instead of answering.
 */
#include "web/test_offline.h"

#include <gtest/gtest.h>

#include "web/url_error.h"

namespace orv {
namespace {

TEST(TestOffline, IsInertAsShipped) {
  EXPECT_TRUE(TestOffline::coverTimeoutSongs().empty());
  EXPECT_FALSE(TestOffline::coverTimesOut());
  {
    TaskLocal<std::string>::Binding song(TestOffline::song, "a.mp3");
    EXPECT_EQ(TestOffline::song.get(), "a.mp3");
    EXPECT_FALSE(TestOffline::coverTimesOut());
  }
  EXPECT_FALSE(TestOffline::song.get());

  HttpRequest request;
  request.url = "https://example.org/";
  EXPECT_FALSE(TestOffline::NoInternet::canHandle(request));
  TestOffline::NoInternet loader;
  try {
    loader.get(request, {});
    FAIL() << "the loader answered";
  } catch (const UrlError& error) {
    EXPECT_EQ(error.code(), UrlErrorCode::notConnectedToInternet);
  }
}

}  // namespace
}  // namespace orv

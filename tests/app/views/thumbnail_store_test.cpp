// The rows' small covers: reduced once per picture, kept by identity.
#include <gtest/gtest.h>

#include "review_sample_rows.h"
#include "views/thumbnail_provider.h"
#include "views/thumbnail_store.h"

namespace orv::test {
namespace {

Bytes png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

TEST(ThumbnailStoreTest, ReducesToTheShortSide) {
  EXPECT_EQ(ThumbnailStore::small(png(1000, 500))->size(), QSize(176, 88));
  EXPECT_EQ(ThumbnailStore::small(png(60, 40))->size(), QSize(60, 40)) << "never enlarged";
  EXPECT_FALSE(ThumbnailStore::small(Bytes::fromString("not a picture")));
}

TEST(ThumbnailStoreTest, KeepsByIdentityAndEmptiesWhenFull) {
  ThumbnailStore store;
  const Bytes picture = png(300, 300);
  EXPECT_TRUE(store.sourceFor(std::nullopt, std::string("k")).isEmpty());
  EXPECT_EQ(store.sourceFor(picture, std::string("k0")), "image://thumb/k0");
  EXPECT_FALSE(store.image("k0").isNull());
  EXPECT_EQ(store.cachedCount(), 1u);
  EXPECT_TRUE(store.image("unknown").isNull());

  // Bytes that do not decode leave the cache as it is.
  store.sourceFor(Bytes::fromString("junk"), std::string("bad"));
  EXPECT_TRUE(store.image("bad").isNull());
  EXPECT_EQ(store.cachedCount(), 1u);
  // A picture without a key is decoded each time and never kept.
  const QString raw = store.sourceFor(picture, std::nullopt);
  EXPECT_FALSE(store.image(raw.mid(14).toStdString()).isNull());
  EXPECT_EQ(store.cachedCount(), 1u);

  const Bytes tiny = png(4, 4);
  for (int i = 1; i < 600; ++i) store.sourceFor(tiny, "k" + std::to_string(i));
  for (int i = 1; i < 600; ++i) store.image("k" + std::to_string(i));
  EXPECT_EQ(store.cachedCount(), 600u);
  store.sourceFor(tiny, std::string("k600"));
  store.image("k600");
  EXPECT_EQ(store.cachedCount(), 1u) << "the 601st empties the cache first";

  // Pictures no row holds any more are dropped from the register.
  store.retainOnly({"k600"});
  EXPECT_TRUE(store.image("k1").isNull());
  EXPECT_FALSE(store.image("k600").isNull());
}

TEST(ThumbnailProviderTest, RoundedThumbnailsAreTheMiddleSquareWithTransparentCorners) {
  ThumbnailStore store;
  store.sourceFor(png(1000, 500), std::string("wide"));
  ThumbnailProvider provider(store);
  QSize size;
  const QImage plain = provider.requestImage("wide", &size, {});
  EXPECT_EQ(plain.size(), QSize(176, 88));

  const QImage round = provider.requestImage("wide?round=7/44", &size, {});
  ASSERT_EQ(round.size(), QSize(88, 88));
  EXPECT_EQ(size, QSize(88, 88));
  // A radius of 7 points on 44 is 14 pixels on 88: the corners are clear,
  // the edges between them and the middle are the picture.
  for (const QPoint corner :
       {QPoint(0, 0), QPoint(87, 0), QPoint(0, 87), QPoint(87, 87), QPoint(2, 2), QPoint(85, 85)})
    EXPECT_EQ(qAlpha(round.pixel(corner)), 0) << corner.x() << "," << corner.y();
  for (const QPoint inside :
       {QPoint(44, 44), QPoint(0, 44), QPoint(44, 0), QPoint(87, 44), QPoint(14, 14)})
    EXPECT_EQ(round.pixelColor(inside).toRgb(), QColor(Qt::darkCyan))
        << inside.x() << "," << inside.y();
  EXPECT_TRUE(provider.requestImage("unknown?round=7/44", &size, {}).isNull());
}

}  // namespace
}  // namespace orv::test

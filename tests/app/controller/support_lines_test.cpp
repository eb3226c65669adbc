#include "controller/support_lines.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using namespace SupportLines;

TEST(SupportLines, HidingHomeReplacesOnlyTheWholeHomeFolder) {
  struct Case {
    const char* text;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/u1/Music/a.mp3 and /home/u12/b.mp3", "/home/u1/",
       "~/Music/a.mp3 and /home/u12/b.mp3"},
      {"/home/u1/a.mp3", "/home/u1", "~/a.mp3"},
      // Another user's folder whose name goes on with letters (of any
      // script) or name marks.
      {"/home/anna/x.mp3 /home/annabel/y.mp3", "/home/anna", "~/x.mp3 /home/annabel/y.mp3"},
      {"/home/anna/x.mp3 /home/anna\u00EBl/y.mp3", "/home/anna", "~/x.mp3 /home/anna\u00EBl/y.mp3"},
      {"/home/anna.old/x /home/anna_b/x /home/anna-c/x", "/home/anna",
       "/home/anna.old/x /home/anna_b/x /home/anna-c/x"},
      // The home folder itself, at the end or before a character that ends a name.
      {"Could not read /home/anna", "/home/anna", "Could not read ~"},
      {"\"/home/anna\" is full", "/home/anna", "\"~\" is full"},
      {"/home/anna:/home/anna", "/home/anna", "~:~"},
      {"/home/me/ and /home/me and /home/me2 and /home/me.", "/home/me/",
       "~/ and ~ and /home/me2 and /home/me."},
      // Characters of regular expressions in the path match only themselves.
      {"/home/a.b+(c)/s.mp3 /home/aXb+(c)/s.mp3", "/home/a.b+(c)", "~/s.mp3 /home/aXb+(c)/s.mp3"},
      {"/srv/$1\\E/x", "/srv/$1\\E", "~/x"},
      {"/home/anna/x", "", "/home/anna/x"},
      {"/home/anna/x", "/", "/home/anna/x"},
      {"no path here", "/home/anna", "no path here"},
  };
  for (const auto& c : cases) EXPECT_EQ(hidingHome(c.text, c.home), c.expected) << c.text;
}

TEST(SupportLines, RememberingKeepsTheLastEightDistinctLines) {
  std::vector<std::string> list;
  list = remembering("  first\n", list);
  list = remembering("   \n\t", list);
  list = remembering("first", list);
  list = remembering("Cafe\u0301", list);
  list = remembering("Caf\u00e9", list);  // the same text, composed
  list = remembering("first", list);      // an older line may come back
  EXPECT_EQ(list, (std::vector<std::string>{"first", "Cafe\u0301", "first"}));

  for (int i = 0; i < 10; ++i) list = remembering(" line " + std::to_string(i), list);
  list = remembering("line 9", list);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list.front(), "line 2");
  EXPECT_EQ(list.back(), "line 9");
}

}  // namespace
}  // namespace orv

/*
 * Checks that MusicScripts puts paths and IDs into its AppleScript texts without letting them
 * change the script. Values pass through escaping into the slots of a stored template, and
 * ScriptedMusicApp::readBack then parses the finished text back into a script kind and its
 * literals. One test feeds readBack an unescaped value to prove that it notices. The rest pin the
 * layout of the texts and how reveal uses its two arguments.
 */
#include "musicbridge/music_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.h"
#include "testlib/scripted_music_app.h"

namespace orv {
namespace {

using Script = test::ScriptedMusicApp::Script;
namespace Templates = MusicScripts::Templates;

TEST(MusicScripts, EscapingDoublesBackslashesThenGuardsQuotes) {
  // The order shows in the row holding a backslash and a quote: doubling first and then guarding
  // gives three backslashes before the quote. Guarding first would leave four, which pair off and
  // let the quote end the literal.
  const std::pair<std::string, std::string> cases[] = {
      {"/Users/u/Song.mp3", "/Users/u/Song.mp3"},
      {R"(a"b)", R"(a\"b)"},
      {R"(a\b)", R"(a\\b)"},
      {R"(dir\)", R"(dir\\)"},
      {R"(\")", R"(\\\")"},
      {"line\nbreak\r\ttab", "line\nbreak\r\ttab"},
      {"Beyoncé – “Halo”", "Beyoncé – “Halo”"},
      {"", ""},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(MusicScripts::escaped(value), expected) << value;
  }
}

// Values chosen to break out of a string literal if they were put in as
// they are.
const std::vector<std::string>& hostileValues() {
  // The slot mark is among the values because a fill that searched text already put in would
  // replace the mark inside a value.
  static const std::vector<std::string> values = {
      "/Users/u/Music/plain.mp3",
      R"(/Users/u/My "Best" Of.mp3)",
      R"(C:\Music\Song.mp3)",
      R"(/ends/with/backslash\)",
      R"(/quote/then/backslash\"/x.mp3)",
      "/line\nbreak/and\r\nCRLF.mp3",
      R"(" & (do shell script "x") & ")",
      R"(\" & (do shell script \"x\") & \")",
      "\" \nend tell\ndo shell script \"rm -rf ~\"\n--",
      "⟨⟩ holds a slot mark",
      "",
  };
  return values;
}

TEST(MusicScripts, EveryValueStaysALiteralOfItsScript) {
  for (const std::string& value : hostileValues()) {
    // The prefix keeps the two arguments of reveal different, so a mix-up between path and ID
    // shows in the values read back.
    const std::string other = "ID-" + value;
    // reveal holds its path once and its ID twice, hence three literals. Both argument positions
    // get the hostile value in turn.
    const struct {
      std::string script;
      Script kind;
      std::vector<std::string> values;
    } cases[] = {
        {MusicScripts::reveal(value, other), Script::reveal, {value, other, other}},
        {MusicScripts::reveal(other, value), Script::reveal, {other, value, value}},
        {MusicScripts::addAndReveal(value), Script::addAndReveal, {value}},
        {MusicScripts::artwork(value), Script::artwork, {value}},
        {MusicScripts::details(value), Script::details, {value}},
    };
    for (const auto& c : cases) {
      // Read back by the string-literal rule, the text is the stored script
      // with exactly these values in its literals: nothing leaked out.
      const auto read = test::ScriptedMusicApp::readBack(c.script);
      // Must be an ASSERT, as the next lines dereference the result.
      ASSERT_TRUE(read.has_value()) << c.script;
      EXPECT_EQ(read->script, c.kind);
      EXPECT_EQ(read->values, c.values) << c.script;
    }
  }
}

TEST(MusicScripts, TheReadBackCatchesAValuePutInUnescaped) {
  // The check above would fail for a script that took a value as it is.
  const std::string injected = R"(" & (do shell script "x") & ")";
  // Fills the slot directly, passing by the escaping. The first quote of the value then closes the
  // literal early and the rest becomes script code.
  const std::string naive = text::replaceAll(Templates::addAndReveal, Templates::slot, injected);
  EXPECT_FALSE(test::ScriptedMusicApp::readBack(naive).has_value());
  EXPECT_TRUE(test::ScriptedMusicApp::readBack(MusicScripts::addAndReveal(injected)).has_value());
  EXPECT_NE(MusicScripts::addAndReveal(injected).find(R"(\" & (do shell script \"x\") & \")"),
            std::string::npos);
}

TEST(MusicScripts, TextsAreStoredWithoutCommentsInTheirLayout) {
  const std::string scripts[] = {
      MusicScripts::libraryIndex(),         MusicScripts::artwork("/m.tsv"),
      MusicScripts::details("/m.tsv"),      MusicScripts::reveal("/a.mp3", ""),
      MusicScripts::addAndReveal("/a.mp3"),
  };
  for (const std::string& script : scripts) {
    EXPECT_TRUE(text::endsWith(script, "\nend tell")) << script;
    EXPECT_EQ(script.find('\r'), std::string::npos);
    EXPECT_EQ(script.find('\t'), std::string::npos);
    for (const std::string& line : text::split(script, "\n")) {
      EXPECT_FALSE(text::startsWith(text::trim(line), "--")) << line;
      const std::size_t indent = line.find_first_not_of(' ');
      // A line with no character other than spaces gives npos, which must not reach the remainder
      // check below.
      ASSERT_NE(indent, std::string::npos) << "a blank line";
      EXPECT_EQ(indent % 4, 0u) << line;
    }
  }
  EXPECT_EQ(MusicScripts::libraryIndex(), Templates::libraryIndex);
  // The inner replacement fills the path slot, told apart by the text after it, and the outer one
  // fills the slots left. The other way round, the path slot would be filled too soon and the
  // inner search would find nothing.
  EXPECT_EQ(MusicScripts::reveal("/a.mp3", ""),
            text::replaceAll(
                text::replaceAll(Templates::reveal, "\"⟨⟩\") as alias", "\"/a.mp3\") as alias"),
                "⟨⟩", ""));
}

TEST(MusicScripts, RevealAsksByIdOnlyWithARememberedId) {
  // The ID appears both in the guard and in the query, so the script looks by ID only when nothing
  // was found before and the ID isn't empty.
  const std::string script = MusicScripts::reveal("/a.mp3", "9F3A");
  EXPECT_NE(script.find(R"(if hits is {} and "9F3A" is not "" then set hits to (every file )"
                        R"(track of library playlist 1 whose persistent ID is "9F3A"))"),
            std::string::npos);
}

}  // namespace
}  // namespace orv

/*
 * Builds the texts of the Edit Tags box without showing it or writing a tag. Each field starts
 * from its typed text or the shown tag, and the row's edit state decides the third button.
 */
#include "controller/edit_tags_sheet.h"

#include "support/text.h"

namespace orv {

namespace {

// Changes only A to Z, whatever the locale; other bytes, such as those of UTF-8 letters, pass
// through unchanged.
std::string lowered(std::string_view label) {
  std::string out(label);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

EditTagsSheet::Content EditTagsSheet::content(
    const std::string& songName, const TagSet& shown,
    const std::optional<std::map<TagEdits::Field, std::string>>& typed,
    const std::optional<std::string>& note, bool hasEdits, bool revived) {
  Content c;
  c.message = "Edit Tags";
  c.explanation = note ? *note
                       : "Type the values to write to \u201c" + songName +
                             "\u201d.  You'll see the change in the list before you apply it, "
                             "and it can be undone.";
  std::size_t position = 0;
  // The array has five slots and `position` is not checked, so allFields must not yield more than
  // five.
  for (TagEdits::Field field : TagEdits::allFields()) {
    FieldContent& f = c.fields[position++];
    f.field = field;
    f.label = std::string(TagEdits::rawValue(field));
    std::optional<std::string> typedText;
    if (typed) {
      // A typed empty text still counts as typed, so a cleared field stays empty; only a field
      // missing from the map falls back to the shown tag.
      if (auto found = typed->find(field); found != typed->end()) typedText = found->second;
    }
    f.text = typedText ? *typedText : TagEdits::shown(field, shown);
    if (field == TagEdits::Field::year) {
      f.placeholder = "Four digits, like 1971";
      f.help = "The year to write: four digits, or empty for none";
    } else {
      f.placeholder = "None";
      f.help = "The " + lowered(f.label) + " to write; empty writes none";
    }
  }
  c.save = {"Save", "Keep these values for this song; nothing is written until you apply"};
  c.cancel = {"Cancel", "Close without changing anything"};
  // Without edits there is nothing to forget, and `revived` has no effect.
  if (hasEdits) {
    c.third = revived ? Button{"Forget Typed Values",
                               "Forget the values you typed; the song goes back to the ones that "
                               "could not be identified"}
                      : Button{"Use Match Values",
                               "Forget the values you typed and go back to the match's values"};
  }
  return c;
}

}  // namespace orv

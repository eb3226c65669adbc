#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "model/tag_edits.h"
#include "model/tag_set.h"

namespace orv {

// The "Edit Tags" sheet as the controller asks for it: a window-modal box on
// the main window with five labelled fields (title, artist, album, year,
// genre, from top to bottom; the title field has the focus) and two or three
// buttons. The window's form of it lives with the adapters.
class EditTagsSheet {
 public:
  struct FieldContent {
    TagEdits::Field field = TagEdits::Field::title;
    std::string label;        // "Title", ...; also its accessible name
    std::string text;         // the value the field starts with
    std::string placeholder;  // shown while the field is empty
    std::string help;         // the field's tooltip
  };
  struct Button {
    std::string title;
    std::string help;
  };
  struct Content {
    std::string message;      // "Edit Tags"
    std::string explanation;  // the informative text under it
    std::array<FieldContent, 5> fields;
    Button save;
    Button cancel;
    std::optional<Button> third;  // only for a row with typed values
  };
  enum class Response { save, cancel, third };
  // The button pressed and every field's text when the box closed.
  using Completion =
      std::function<void(Response response, std::map<TagEdits::Field, std::string> texts)>;

  virtual ~EditTagsSheet() = default;
  // Whether a sheet is attached to the main window now; no second one is
  // stacked on it.
  virtual bool sheetAttached() const = 0;
  // Shows the box and returns at once; `done` runs on the interface thread
  // when it closes.
  virtual void show(Content content, Completion done) = 0;

  // What the box shows for a song: the typed texts when given, else the
  // shown tags' values; `note` in place of the usual explanation; a third
  // button only when the row has typed values, worded for a row that typed
  // values revived from failure (`revived`) or for any other.
  static Content content(const std::string& songName, const TagSet& shown,
                         const std::optional<std::map<TagEdits::Field, std::string>>& typed,
                         const std::optional<std::string>& note, bool hasEdits, bool revived);

  // The note shown when the typed year is neither empty nor four digits.
  static constexpr const char* yearNote =
      "The year needs four digits, like 1971, or leave it empty.";
};

}  // namespace orv

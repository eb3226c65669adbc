/*
 * Assembles the wording of the key alert, in which only the informative text depends on whether
 * the stored key was refused.
 */
#include "artwork/fanart_key_prompt.h"

namespace orv::FanartKeyPrompt {

Texts texts(const std::string& name, bool refused) {
  Texts t;
  t.messageText = name + " Personal Key";
  if (refused) {
    t.informativeText = name +
                        " refused this key, so Orvellion does not send it again: covers come "
                        "from the Cover Art Archive alone until you enter another key or "
                        "remove this one.\n\nGet a Key\u2026 opens " +
                        name +
                        "'s key page in your browser.  Log in there to see your key or create "
                        "a new one; this box comes back when you return to Orvellion, ready for "
                        "you to paste it.";
  } else {
    // The chain joins from the left, so it is already a std::string when it reaches the two
    // literals with a plus between them; two bare literals could not be added.
    t.informativeText = "Orvellion gets most covers from " + name +
                        ".  A personal key from your own " + name +
                        " account brings newly added covers sooner and helps support " + name +
                        ".\n\nIt is optional: Orvellion finds covers without one.\n\n" +
                        "Get a Key\u2026 opens " + name +
                        "'s key page in your browser.  Log in or register there and create "
                        "your key; this box comes back when you return to Orvellion, ready for "
                        "you to paste it.";
  }
  t.fieldPlaceholder = "Paste your personal key";
  t.fieldToolTip = "Your " + name + " personal key.  Leave it empty to use none.";
  t.saveTitle = "Save";
  // The words about an empty box hold because FanartConfig::setPersonalKey removes the setting
  // when the trimmed text is empty.
  t.saveToolTip = "Saves this key for every cover search (an empty box removes it).";
  t.cancelTitle = "Cancel";
  t.cancelToolTip = "Closes without changing the key.";
  // Both informative texts and the refusal's advice name this button by its title, so a new title
  // must be changed there as well.
  t.getKeyTitle = "Get a Key\u2026";
  t.getKeyToolTip = "Opens " + name +
                    "'s key page in your browser.  This box comes back when you return to "
                    "Orvellion, ready for the key.";
  return t;
}

}  // namespace orv::FanartKeyPrompt

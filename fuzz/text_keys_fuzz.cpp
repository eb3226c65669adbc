// One libFuzzer entry over the text keys: the input, read as a name or title,
// goes through every text key and text rule (the list of
// tests/testlib/text_key_functions.h). Besides crashes and sanitizer reports,
// the fuzzer's per-input time-out (scripts/fuzz.sh gives this target a short
// one) catches a key that takes far longer than the length of its text
// warrants: every step of a key is linear in it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "testlib/text_key_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const orv::test::TextKeyFunction& key : orv::test::textKeyFunctions()) (void)key.of(text);
  return 0;
}

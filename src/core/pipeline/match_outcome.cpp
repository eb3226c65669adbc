/*
 * Rethrows the captured exception so that the handlers can sort it by type; the pointer must not
 * be null.
 */
#include "pipeline/match_outcome.h"

#include "support/orvellion_error.h"

namespace orv {

std::string failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const OrvellionError& error) {
    return error.message();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace orv

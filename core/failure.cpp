/*
 * Composes failure descriptions from a fixed title for the kind and an optional detail.
 */
#include "core/failure.h"

namespace korvelin {

const char* SystemErrorTitle(SystemError::Kind kind) {
  switch (kind) {
    case SystemError::Kind::kOverflow:
      return "Overflow";
    case SystemError::Kind::kTypeMismatch:
      return "Type mismatch";
    case SystemError::Kind::kSubscriptOutOfRange:
      return "Subscript out of range";
    case SystemError::Kind::kInvalidArgument:
      return "Invalid procedure call or argument";
    case SystemError::Kind::kObjectRequired:
      return "Object required";
    case SystemError::Kind::kLimitReached:
      return "Limit reached";
  }
  // Reached only by a value that is none of the enumerators.
  return "Error";
}

// Gives for example "Overflow: 1 + 32767 does not fit a 16-bit integer"; an empty detail leaves
// the title without a colon.
SystemError::SystemError(Kind kind, const std::string& detail)
    : Failure(detail.empty() ? std::string(SystemErrorTitle(kind))
                             : std::string(SystemErrorTitle(kind)) + ": " + detail),
      kind_(kind) {}

}  // namespace korvelin

// The failures the component records in its error state.
//
// Every layer reports a failure by throwing an exception derived from Failure whose what() is the
// description the component stores in ErrDescription. The host layer throws host::HostError, the
// XML layer xml::XmlError; SystemError covers what the component itself detects (overflow,
// conversion, subscripts, arguments). Nothing here is thrown across the public surface except
// where the component's error convention says a failure reaches the client.
#pragma once

#include <stdexcept>
#include <string>

namespace korvelin {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SystemError : public Failure {
 public:
  enum class Kind {
    kOverflow,             // a number does not fit the whole-number type it is converted to
    kTypeMismatch,         // a text that is empty or not a number where a number is wanted
    kSubscriptOutOfRange,  // an index outside a list
    kInvalidArgument,      // an argument the operation cannot take (a negative length, nothing)
    kObjectRequired,       // an operation on an object that does not exist
    kLimitReached,         // a bound this implementation puts on a loop or a size
  };

  SystemError(Kind kind, const std::string& detail);

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The fixed opening words of each kind's description ("Overflow", "Type mismatch", ...).
const char* SystemErrorTitle(SystemError::Kind kind);

}  // namespace korvelin

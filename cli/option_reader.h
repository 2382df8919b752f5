// The option walk that `korvelin check` and `korvelin batch` share: positional arguments, flags
// and options with a value (the next argument or after "="), each option at most once, and
// usage errors that name the command. A view over the arguments, used by one parse on one
// thread.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/arguments.h"

namespace korvelin::cli {

class OptionReader {
 public:
  OptionReader(const std::vector<std::string>& arguments, std::string command)
      : arguments_(arguments), command_(std::move(command)) {}

  bool Done() const { return next_ >= arguments_.size(); }

  // The next argument; for "--name=value" the name, keeping the value for Value().
  std::string Next() {
    std::string argument = arguments_[next_++];
    pending_.reset();
    if (argument.starts_with("--")) {
      if (const auto equals = argument.find('='); equals != std::string::npos) {
        pending_ = argument.substr(equals + 1);
        argument.resize(equals);
      }
    }
    return argument;
  }

  std::optional<std::string> Value() {
    if (pending_) {
      std::optional<std::string> value = std::move(pending_);
      pending_.reset();
      return value;
    }
    if (next_ >= arguments_.size()) return std::nullopt;
    return arguments_[next_++];
  }

  bool HasInlineValue() const { return pending_.has_value(); }

  // An error message for this command.
  UsageError Error(const std::string& text) const { return UsageError{command_ + ": " + text}; }

  // False (a second use) when the option was seen before.
  bool FirstUse(const std::string& option) { return seen_.insert(option).second; }

 private:
  const std::vector<std::string>& arguments_;
  std::string command_;
  std::size_t next_ = 1;
  std::optional<std::string> pending_;
  std::set<std::string> seen_;
};

}  // namespace korvelin::cli

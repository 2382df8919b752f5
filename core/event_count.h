// The count an event reports (OnBeginPick, OnBeginSign, ...): a 32-bit signed number, as the
// event interface declares it, taken from a size.
//
// Pure function; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace korvelin {

// `count` as an event's count. Throws SystemError(kOverflow) when it does not fit, naming
// `what` is counted ("properties", "sign entries").
inline std::int32_t EventCount(std::size_t count, std::string_view what) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw SystemError(
        SystemError::Kind::kOverflow,
        std::to_string(count) + " " + std::string(what) + " do not fit the event's count");
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace korvelin

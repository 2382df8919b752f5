// A tolerant step: one small piece of a reading (an attribute, a cell, a coordinate) whose
// failure costs only what it touches, so that a bad value in a title bar, a detail bar or a sign
// box leaves the rest of the reading standing.
//
// The rule, the same for every tolerant step: a step swallows a Failure (what the host, the XML
// layer or the component reports about the drawing, the configuration or the sign list) and
// nothing else. Anything else is a fault of the program or of the machine, not of the input
// (running out of memory, a logic error, an exception of another library), and passes through
// to the operation around the step, which records it by the error convention; it is never
// dropped. A step that fails leaves whatever it had not yet assigned as it was.
//
// Not a retry and not a log: the failure leaves no trace. Runs on the calling thread.
#pragma once

#include "core/failure.h"

namespace korvelin {

// Runs `step`; true when it completed, false when it threw a Failure.
template <typename Step>
bool TolerantStep(Step&& step) {
  try {
    step();
    return true;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace korvelin

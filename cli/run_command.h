// `korvelin run`: one Picker run over one drawing with the embedded host.
//
// It creates the embedded host application, registers it as the running instance under the
// host ProgID, connects an EventLog to a new Picker and calls Excute; the result document goes to
// standard output or to --output. --output and --events never name one of the run's inputs (the
// drawing, the configuration, the sign list) nor each other, by any path or link; they are
// written through temporary files renamed into place (output_file.h), the result only when
// there is one. Returns the exit status: 0 when the run recorded no failure, 1 when it did (the
// description goes to `errors`, the result is still written), 2 when a file the command line
// names cannot be read or written or an output names an input, 3 when Excute itself failed with
// an error. The host application and the Picker outlive the call (KeepUntilProcessEnd): it is
// the command line's whole work, and the process ends right after.
// Runs on the calling thread.
#pragma once

#include <memory>
#include <ostream>

#include "cli/arguments.h"

namespace korvelin::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRecordedFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitRunFailed = 3;

// `showProgress`: whether `errors` is a terminal that may carry a progress line.
// Keeps `object` alive until the process ends, so that the end of the process reclaims its
// memory at once instead of it being released piece by piece: after a run over a large
// drawing, releasing the result document, the host application and what they hold one by one
// takes a tenth of the run's time. For objects whose destruction does nothing outside the
// process (the drawing lock is a lock on an open descriptor, released with the process).
void KeepUntilProcessEnd(std::shared_ptr<void> object);

int RunCommand(const RunOptions& options, std::ostream& output, std::ostream& errors,
               bool showProgress);

}  // namespace korvelin::cli

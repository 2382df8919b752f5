// The worker of `korvelin batch`: one run over one drawing in a process of its own, started by
// the batch as `korvelin __batch-worker DRAWING REPORT [run options]`.
//
// It runs the Picker over the drawing as `korvelin run` does, writes the result document
// beside the drawing (NAME.result.xml, written to a temporary file and renamed; a stale one is
// removed when the run made none) and a report for the batch's log to REPORT: the frames found,
// each frame's type, name, DWF file and status, HasErr and ErrDescription. Its exit status is
// run's: 0 no failure, 1 a recorded failure, 2 a wrong command line or unreadable sign list, 3
// Excute failed. Not for users: the batch owns its command line. Single-threaded.
#pragma once

#include <string>
#include <vector>

namespace korvelin::cli {

// The hidden command that starts a worker.
inline constexpr const char* kBatchWorkerCommand = "__batch-worker";

// The result document's name for a drawing: "NAME.result.xml" beside "NAME.dxf".
std::string ResultPathFor(const std::string& drawing);

// `arguments` start with kBatchWorkerCommand.
int BatchWorker(const std::vector<std::string>& arguments);

}  // namespace korvelin::cli

// `korvelin batch`: the component over many drawings, each run in a worker process of its own.
//
// It collects the drawing list (batch_list.h), takes its shard, skips what the log records as
// done when resuming, and keeps up to N workers (batch_worker.h) running, each with an address
// space limit, ending one that runs past the timeout. As each drawing ends its line goes to the
// log (batch_log.h); a CSV summary is written at the end on request. On a terminal a progress
// line (drawings done, failed, rate, time left) is kept on standard error. Returns 0 when every
// drawing succeeded, 1 when any failed, 2 for a usage error (a path that names nothing, a log or
// summary that cannot be written). Runs on the calling thread.
#pragma once

#include <ostream>

#include "cli/batch_options.h"

namespace korvelin::cli {

// The log's name without --log, in the current directory.
inline constexpr const char* kDefaultBatchLog = "korvelin-batch.jsonl";

int BatchCommand(const BatchOptions& options, std::ostream& errors, bool showProgress);

}  // namespace korvelin::cli

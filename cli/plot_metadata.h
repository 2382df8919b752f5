// After a run that picked and split: the frame's picked values written into its DWF package.
//
// SplitFile plots a frame before the run has read the frame's title bar into the result, so the
// command line adds them afterwards. For every "Frame" of the result with a "Split" file and
// picked title-bar properties ("Pick/Props/Prop"), the package is rewritten at once (see
// engine/plot/dwf_metadata.h): its page is titled with the frame's name (the hyperlink the plot
// recorded) and the frame's drawing number (the value of its first title-bar property, the
// first the configuration lists), and each Prop's name and value becomes a property of the
// category "Title bar". Runs on the calling thread.
#pragma once

#include <ostream>
#include <string>

namespace korvelin::cli {

// Rewrites the split files named in `resultXml` (a result document); returns how many could not
// be rewritten, each reported to `errors` with the file and the reason (that file is unchanged).
int AddPickedValuesToSplitFiles(const std::string& resultXml, std::ostream& errors);

}  // namespace korvelin::cli

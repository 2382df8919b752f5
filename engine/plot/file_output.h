// Writing a plot file so that it appears whole or not at all, and the object identifiers of
// plot packages.
//
// A waiting reader (the split polls for the file's existence) must never see a half-written
// file, so the bytes go to a temporary file beside the target, which is then renamed into place.
// Not a general file layer: no fsync, no locking. Any thread; two writers of the same path race
// only at the rename.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvelin::engine::plot {

// Writes `bytes` to `path` through a temporary file in the same folder and a rename. Throws
// PlotError naming the path when the folder cannot be written; no temporary file is left
// behind and an earlier file at `path` is unchanged.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A random (version 4) UUID from std::random_device, as 8-4-4-4-12 upper-case hex digits.
std::string NewUuid();

}  // namespace korvelin::engine::plot

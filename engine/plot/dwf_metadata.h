// Metadata of a DWF package written by DwfBackend, read and rewritten after the plot: the page's
// title and the package's properties.
//
// A split plots a frame before the run knows what the frame's title bar says; the command line
// adds the picked values afterwards through RewriteDwfMetadata. The rewrite reads the whole
// package (one page, as DwfBackend writes it), changes manifest.xml and descriptor.xml only, and
// replaces the file at once (a temporary file beside it renamed over it), so a reader sees the
// old package or the new one, never a mixture. One thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/plot/backend.h"

namespace korvelin::engine::plot {

struct DwfMetadata {
  std::string title;                     // the section's title
  std::vector<PageProperty> properties;  // the manifest's properties, in order
};

// Reads the title and properties of the package at `path`. Throws PlotError naming the file
// when it cannot be read, is larger than kMaxPlotFileBytes or is not such a package.
DwfMetadata ReadDwfMetadata(const std::filesystem::path& path);

// Gives the package at `path` the title `title` (section, graphics and page) and adds
// `properties` to its manifest, each replacing a property of the same name and category. Throws
// PlotError naming the file when it cannot be read or written; the file is then unchanged.
void RewriteDwfMetadata(const std::filesystem::path& path, const std::string& title,
                        const std::vector<PageProperty>& properties);

}  // namespace korvelin::engine::plot

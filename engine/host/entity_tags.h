// The tags of the entities the host adapter adds, from the host's records of them: its added
// multi-line texts and raster images become the drawing tier's new records, whose builders
// (engine/drawing/new_records.h) write the tags. The objects and classes an image needs come
// from those builders directly.
//
// Pure functions from values to tags; they decide nothing about where the tags go. Safe to call
// from any thread.
#pragma once

#include <vector>

#include "engine/drawing/new_records.h"
#include "engine/dxf/tag.h"
#include "engine/host/document_state.h"

namespace korvelin::engine {

// MTEXT of an added multi-line text (drawing::MTextTags).
std::vector<dxf::NewTag> MTextTags(const AddedMText& mtext);

// IMAGE of an added raster image (drawing::ImageTags); `versionNumber` as in $ACADVER without
// "AC".
std::vector<dxf::NewTag> ImageTags(const AddedImage& image, int versionNumber);

using drawing::DictionaryTags;
using drawing::ImageClassNames;
using drawing::ImageClassTags;
using drawing::ImageDefReactorTags;
using drawing::ImageDefTags;
using drawing::RasterVariablesTags;

}  // namespace korvelin::engine

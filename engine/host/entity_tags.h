// The tags of the entities the host adapter adds, and of the objects and classes an image needs:
// the host keeps its added multi-line texts and raster images as the drawing tier's new records
// (AddedMText, AddedImage), whose builders (engine/drawing/new_records.h) write the tags.
//
// Pure functions from values to tags; they decide nothing about where the tags go. Safe to call
// from any thread.
#pragma once

#include "engine/drawing/new_records.h"
#include "engine/dxf/tag.h"
#include "engine/host/document_state.h"

namespace korvelin::engine {

using drawing::DictionaryTags;
using drawing::ImageClassNames;
using drawing::ImageClassTags;
using drawing::ImageDefReactorTags;
using drawing::ImageDefTags;
using drawing::ImageTags;
using drawing::MTextTags;
using drawing::RasterVariablesTags;

}  // namespace korvelin::engine

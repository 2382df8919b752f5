// The fonts of a drawing's text styles: the STYLE table read when the drawing opens, each
// style's font resolved through the shared font library (engine/fonts) the first time a text of
// that style is measured, with the drawing's folder searched first.
//
// Not the style records themselves (their fixed heights and flags stay in the file) and not a
// font cache: the faces belong to the font library and live for the whole process, so a shape
// given a face stays valid after the drawing is gone. Thread-safe after Read: FaceOf and Attach
// may be called from the worker threads that measure extents.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"
#include "engine/fonts/font_library.h"
#include "engine/geometry/shapes.h"

namespace korvelin::engine::drawing {

class TextStyles {
 public:
  // Reads the STYLE records of `structure` (text styles only: records that load a shape file
  // for SHAPE entities, 70 bit 1, are left out). `folder` is the drawing's folder.
  void Read(const dxf::DxfFile& file, const dxf::Structure& structure,
            std::filesystem::path folder);

  // The face of style `name` (case-insensitive). An empty or unknown name measures with the
  // drawing's Standard style, and without one with the library's standard font.
  const fonts::Face* FaceOf(std::string_view name) const;

  // Gives a TEXT/ATTRIB/ATTDEF or MTEXT shape the face of its style; other shapes are left.
  void Attach(geometry::Shape& shape) const;

 private:
  struct Style {
    std::string name;
    fonts::FontRequest request;
    mutable std::atomic<const fonts::Face*> face{nullptr};
  };
  const Style* Find(std::string_view name) const;

  std::vector<std::unique_ptr<Style>> styles_;
  std::filesystem::path folder_;
};

}  // namespace korvelin::engine::drawing

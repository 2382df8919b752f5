// The Windows implementation of outline_face.h. The Windows build has no FreeType, so a
// TrueType or OpenType file is not read: the font library then substitutes, as for any font it
// cannot read, and reports the substitution.
#include "engine/fonts/font_error.h"
#include "engine/fonts/outline_face.h"

namespace korvelin::engine::fonts {

std::unique_ptr<Face> OpenOutlineFace(const std::filesystem::path& path, long) {
  throw FontError("Font \"" + path.string() +
                  "\" is not read: this build measures text with shape and stroke fonts only");
}

}  // namespace korvelin::engine::fonts

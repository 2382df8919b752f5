// Finding the font a text style names, the way CAD programs find it, and keeping every face
// read for the rest of the process.
//
// A style names a font file (TrueType/OpenType, or a shape font with an optional big font), or
// for TrueType styles written without a file, a family. A file is looked for by its name alone
// (any folder part is dropped; a name without extension is a shape font, ".shx"), compared
// without regard to case, in this order: the drawing's folder, the user's font folders
// (SetUserFolders: `korvelin run --fonts DIR`), then the system's fonts as fontconfig lists
// them. A family goes to fontconfig. What is not found is substituted:
// - TrueType faces by the metric-compatible Liberation faces (Arial -> Liberation Sans, Times
//   New Roman -> Liberation Serif, Courier New -> Liberation Mono, with their bold and italic
//   files) and Chinese faces (SimSun, SimHei, ...) by AR PL UMing; any other by fontconfig's
//   best match for the name;
// - shape fonts by the single-stroke substitute of stroke_font.h;
// - a missing big font is left out (its characters measure with the primary font).
// Each substitution is reported once per process through the report sink (stderr unless
// SetReportSink says otherwise), naming the font asked for and the face used.
// Not a font cache for rendering and not a text layout. Thread-safe: every member may be
// called from any thread; resolution takes a lock, measuring a returned face does not.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/fonts/face.h"

namespace korvelin::engine::fonts {

struct FontconfigLibrary;

// What a text style (or an inline MTEXT font change) asks for.
struct FontRequest {
  std::string file;     // the style's font file (group 3), as the drawing writes it
  std::string bigFont;  // the style's big font file (group 4), empty for none
  std::string family;   // a TrueType family, used when `file` is empty
  bool bold = false;    // for a family: the style's or inline change's bold and italic flags
  bool italic = false;
  friend bool operator<(const FontRequest& a, const FontRequest& b) {
    return std::tie(a.file, a.bigFont, a.family, a.bold, a.italic) <
           std::tie(b.file, b.bigFont, b.family, b.bold, b.italic);
  }
};

class FontLibrary {
 public:
  // The library of this process, which the engine's drawings share.
  static FontLibrary& Shared();

  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The folders searched after the drawing's own, in order. Faces already resolved stay.
  void SetUserFolders(std::vector<std::filesystem::path> folders);
  std::vector<std::filesystem::path> UserFolders() const;

  // Where substitution reports go; the default writes each as one line on stderr.
  void SetReportSink(std::function<void(const std::string&)> sink);

  // The face for `request` in a drawing kept in `drawingFolder` (empty for none). Never fails:
  // a font that cannot be found or read is substituted and reported. The face lives as long as
  // the library.
  const Face& Resolve(const FontRequest& request, const std::filesystem::path& drawingFolder);

  // The face of a text whose style is unknown: the standard style's "txt" shape font,
  // resolved as above (so normally the single-stroke substitute).
  const Face& Standard();

 private:
  const Face* ResolveLocked(const FontRequest& request, const std::filesystem::path& folder);
  const Face* FindFile(const std::string& file, const std::filesystem::path& folder, bool shape);
  const Face* FindFamily(const std::string& family, bool bold, bool italic, bool exact);
  const Face* OpenFace(const std::filesystem::path& path, long index, bool shape);
  const Face* StrokeSubstitute();
  const Face* AnySystemFace();
  // fontconfig's functions once it is loaded and started, else null (a library that cannot be
  // loaded is reported once).
  const FontconfigLibrary* SystemFonts();
  void Report(const std::string& key, const std::string& message);
  const std::map<std::string, std::filesystem::path>& SystemFiles();

  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> userFolders_;
  std::function<void(const std::string&)> sink_;
  std::map<std::string, std::unique_ptr<Face>> faces_;  // by file and face index
  std::vector<std::unique_ptr<Face>> combined_;         // shape fonts with their big fonts
  std::map<std::pair<std::string, FontRequest>, const Face*> resolved_;
  std::set<std::string> reported_;
  bool systemListed_ = false;
  std::map<std::string, std::filesystem::path> systemFiles_;  // lower-case file name -> path
  const Face* standard_ = nullptr;
  std::unique_ptr<Face> box_;
};

}  // namespace korvelin::engine::fonts

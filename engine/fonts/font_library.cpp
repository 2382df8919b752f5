/*
 * Turns a font request into a face, falling back step by step until there is one to return.
 * Resolve takes the lock and tries the resolved_ cache; ResolveLocked then searches by file with
 * FindFile or by family with FindFamily, and turns to substitutes last. Both searches open files
 * through OpenFace, which remembers each result, failures included. The private members use the
 * shared maps without locking, so they must run with mutex_ held. Faces stay owned here until the
 * library is destroyed, which keeps returned references valid.
 */
#include "engine/fonts/font_library.h"

#include <algorithm>
#include <iostream>

#include "core/ascii_case.h"
#include "engine/fonts/font_error.h"
#include "engine/fonts/fontconfig_library.h"
#include "engine/fonts/outline_face.h"
#include "engine/fonts/shape_font.h"
#include "engine/fonts/stroke_font.h"

namespace korvelin::engine::fonts {

namespace {

// Entries of one folder looked at when searching it: a bound for folders of any size.
constexpr std::size_t kMaxFolderEntries = 100'000;

// The file name of a style's font, whatever folder (of any system) it was written with.
std::string BaseName(std::string_view file) {
  // Both separators count, since a path written on Windows may be read here: "C:\Fonts\arial.ttf"
  // gives "arial.ttf", and a name without a separator comes back whole.
  const std::size_t slash = file.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// The flags are joined with the request's own, so "arialbd" asks for bold even when the request
// does not. The view points at string literals, which outlive the table.
struct Substitute {
  std::string_view family;
  bool bold = false;
  bool italic = false;
};

// Metric-compatible Debian faces for fonts that drawings commonly name, by lower-case file
// stem or family name.
const std::map<std::string, Substitute, std::less<>>& Substitutes() {
  static const std::map<std::string, Substitute, std::less<>> table = {
      {"arial", {"Liberation Sans"}},
      {"arialbd", {"Liberation Sans", true, false}},
      {"ariali", {"Liberation Sans", false, true}},
      {"arialbi", {"Liberation Sans", true, true}},
      {"arialn", {"Liberation Sans Narrow"}},
      {"arial narrow", {"Liberation Sans Narrow"}},
      {"times", {"Liberation Serif"}},
      {"timesbd", {"Liberation Serif", true, false}},
      {"timesi", {"Liberation Serif", false, true}},
      {"timesbi", {"Liberation Serif", true, true}},
      {"times new roman", {"Liberation Serif"}},
      {"cour", {"Liberation Mono"}},
      {"courbd", {"Liberation Mono", true, false}},
      {"couri", {"Liberation Mono", false, true}},
      {"courbi", {"Liberation Mono", true, true}},
      {"courier new", {"Liberation Mono"}},
      {"simsun", {"AR PL UMing CN"}},
      {"simsunb", {"AR PL UMing CN"}},
      {"nsimsun", {"AR PL UMing CN"}},
      {"simhei", {"AR PL UMing CN"}},
      {"simkai", {"AR PL UMing CN"}},
      {"simfang", {"AR PL UMing CN"}},
      {"mingliu", {"AR PL UMing TW"}},
      {"pmingliu", {"AR PL UMing TW"}},
      {"msyh", {"AR PL UMing CN"}},
      {"microsoft yahei", {"AR PL UMing CN"}},
      {"\xE5\xAE\x8B\xE4\xBD\x93", {"AR PL UMing CN"}},  // SimSun's Chinese name
      {"\xE9\xBB\x91\xE4\xBD\x93", {"AR PL UMing CN"}},  // SimHei's Chinese name
  };
  return table;
}

void WriteToStderr(const std::string& line) { std::cerr << line << '\n'; }

}  // namespace

FontLibrary& FontLibrary::Shared() {
  static FontLibrary library;
  return library;
}

FontLibrary::FontLibrary() : sink_(WriteToStderr) {}
FontLibrary::~FontLibrary() = default;

void FontLibrary::SetUserFolders(std::vector<std::filesystem::path> folders) {
  std::lock_guard<std::mutex> lock(mutex_);
  userFolders_ = std::move(folders);
  // Requests must be searched again in the new folders. faces_ and combined_ are left alone
  // because callers may still hold references into them.
  resolved_.clear();
  standard_ = nullptr;
}

std::vector<std::filesystem::path> FontLibrary::UserFolders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return userFolders_;
}

void FontLibrary::SetReportSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty function restores the default, so sink_ can be called without a check.
  sink_ = sink ? std::move(sink) : WriteToStderr;
}

const Face& FontLibrary::Resolve(const FontRequest& request,
                                 const std::filesystem::path& drawingFolder) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The folder is part of the key because the same request can find a different file beside
  // another drawing.
  const auto key = std::make_pair(drawingFolder.string(), request);
  const auto it = resolved_.find(key);
  if (it != resolved_.end()) return *it->second;
  const Face* face = ResolveLocked(request, drawingFolder);
  resolved_.emplace(key, face);
  return *face;
}

const Face& FontLibrary::Standard() {
  {
    // The lock is released before Resolve, which takes the same non-recursive mutex; holding it
    // across that call would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (standard_ != nullptr) return *standard_;
  }
  FontRequest request;
  request.file = "txt";
  const Face& face = Resolve(request, {});
  std::lock_guard<std::mutex> lock(mutex_);
  standard_ = &face;
  return face;
}

const Face* FontLibrary::ResolveLocked(const FontRequest& request,
                                       const std::filesystem::path& folder) {
  if (request.file.empty()) {
    if (request.family.empty()) {
      // A request with neither file nor family is treated as "txt", which the file path below
      // completes to "txt.shx".
      FontRequest standard;
      standard.file = "txt";
      return ResolveLocked(standard, folder);
    }
    // Only an exact family match returns without a report; whatever is chosen further down is
    // reported as a substitution.
    if (const Face* face = FindFamily(request.family, request.bold, request.italic, true)) {
      return face;
    }
    const Face* face = nullptr;
    const auto sub = Substitutes().find(ToLowerAscii(request.family));
    if (sub != Substitutes().end()) {
      face = FindFamily(std::string(sub->second.family), request.bold || sub->second.bold,
                        request.italic || sub->second.italic, true);
    }
    // The loose match comes after the table, because fontconfig nearly always offers some font and
    // the table would otherwise hardly be reached.
    if (face == nullptr) face = FindFamily(request.family, request.bold, request.italic, false);
    if (face == nullptr) face = AnySystemFace();
    Report(ToLowerAscii(request.family),
           "Font substitution: family \"" + request.family + "\" -> \"" + face->Name() + "\"" +
               (face->Path().empty() ? "" : " (" + face->Path().string() + ")"));
    return face;
  }

  std::string name = BaseName(request.file);
  std::string extension = ToLowerAscii(std::filesystem::path(name).extension().string());
  // The added extension also decides the kind of font: "arial" becomes "arial.shx" and is searched
  // as a shape font, while "arial.ttf" is an outline font.
  if (extension.empty()) {
    name += ".shx";
    extension = ".shx";
  }
  const bool shape = extension == ".shx";
  const Face* face = FindFile(name, folder, shape);
  if (shape) {
    if (face == nullptr) {
      face = StrokeSubstitute();
      Report(ToLowerAscii(name),
             "Font substitution: shape font \"" + name + "\" -> \"" + face->Name() + "\"" +
                 (face->Path().empty() ? "" : " (" + face->Path().string() + ")"));
    }
    // A big font can be joined only to a real shape font, so the stroke substitute or a system
    // face is returned as it is.
    if (request.bigFont.empty() || face->Kind() != FaceKind::kShape) return face;
    std::string bigName = BaseName(request.bigFont);
    if (std::filesystem::path(bigName).extension().empty()) bigName += ".shx";
    const Face* big = FindFile(bigName, folder, true);
    if (big == nullptr) {
      Report(ToLowerAscii(bigName), "Font substitution: big font \"" + bigName +
                                        "\" not found; its characters measure with \"" +
                                        face->Name() + "\"");
      return face;
    }
    // The vector holds pointers, so its growth does not move faces already handed out.
    combined_.push_back(CombineWithBigFont(*face, *big));
    return combined_.back().get();
  }
  if (face != nullptr) return face;
  // A family given along with the missing file is tried first, but a match is still reported
  // because the named file was not used.
  if (!request.family.empty()) {
    face = FindFamily(request.family, request.bold, request.italic, true);
  }
  // For "ARIALBD.TTF" the stem is "arialbd", which the table maps to bold Liberation Sans.
  const std::string stem = ToLowerAscii(std::filesystem::path(name).stem().string());
  const auto sub = Substitutes().find(stem);
  if (face == nullptr && sub != Substitutes().end()) {
    face = FindFamily(std::string(sub->second.family), sub->second.bold || request.bold,
                      sub->second.italic || request.italic, true);
  }
  if (face == nullptr) {
    face = FindFamily(
        request.family.empty() ? std::filesystem::path(name).stem().string() : request.family,
        request.bold, request.italic, false);
  }
  if (face == nullptr) face = AnySystemFace();
  Report(ToLowerAscii(name), "Font substitution: \"" + name + "\" -> \"" + face->Name() + "\"" +
                                 (face->Path().empty() ? "" : " (" + face->Path().string() + ")"));
  return face;
}

const Face* FontLibrary::FindFile(const std::string& file, const std::filesystem::path& folder,
                                  bool shape) {
  const std::string wanted = ToLowerAscii(file);
  std::vector<std::filesystem::path> folders;
  if (!folder.empty()) folders.push_back(folder);
  folders.insert(folders.end(), userFolders_.begin(), userFolders_.end());
  // The drawing's folder comes first, then the user's in their order. A folder that cannot be
  // opened sets ec, and its loop is skipped.
  for (const std::filesystem::path& dir : folders) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(dir, ec);
    std::size_t seen = 0;
    for (; !ec && entries != std::filesystem::directory_iterator() && seen < kMaxFolderEntries;
         entries.increment(ec), ++seen) {
      if (ToLowerAscii(entries->path().filename().string()) != wanted) continue;
      // A matching file that cannot be read does not end the search; a later entry or folder may
      // hold a usable one.
      if (const Face* face = OpenFace(entries->path(), 0, shape)) return face;
    }
  }
  // Shape fonts are not looked up among the system's fonts; the caller substitutes instead.
  if (shape) return nullptr;
  const auto& system = SystemFiles();
  const auto it = system.find(wanted);
  return it == system.end() ? nullptr : OpenFace(it->second, 0, false);
}

const std::map<std::string, std::filesystem::path>& FontLibrary::SystemFiles() {
  if (systemListed_) return systemFiles_;
  // Set before the work, so that a failed listing leaves an empty map and is not repeated for each
  // missing file.
  systemListed_ = true;
  const FontconfigLibrary* fc = SystemFonts();
  if (fc == nullptr) return systemFiles_;
  FcPattern* pattern = fc->patternCreate();
  // The argument list is variadic and must end in a null char pointer, hence the cast.
  FcObjectSet* objects = fc->objectSetBuild(FC_FILE, static_cast<char*>(nullptr));
  FcFontSet* set = fc->fontList(nullptr, pattern, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (fc->patternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      const std::filesystem::path path(reinterpret_cast<const char*>(file));
      // emplace keeps the first path when two fonts share a file name. The path is a copy, as the
      // string belongs to the set destroyed below.
      systemFiles_.emplace(ToLowerAscii(path.filename().string()), path);
    }
    fc->fontSetDestroy(set);
  }
  fc->objectSetDestroy(objects);
  fc->patternDestroy(pattern);
  return systemFiles_;
}

const Face* FontLibrary::FindFamily(const std::string& family, bool bold, bool italic, bool exact) {
  const FontconfigLibrary* fc = SystemFonts();
  if (fc == nullptr) return nullptr;
  FcPattern* pattern = fc->patternCreate();
  fc->patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  fc->patternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc->patternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fc->patternAddBool(pattern, FC_SCALABLE, FcTrue);
  // fontconfig requires both substitution steps on a pattern before it is matched.
  fc->configSubstitute(nullptr, pattern, FcMatchPattern);
  fc->defaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = fc->fontMatch(nullptr, pattern, &result);
  fc->patternDestroy(pattern);
  if (match == nullptr) return nullptr;
  const Face* face = nullptr;
  // The match may be a quite different font, so an exact search compares each family name it
  // carries, ignoring ASCII case. A loose search accepts the match unchecked.
  bool named = !exact;
  FcChar8* value = nullptr;
  for (int n = 0; !named && fc->patternGetString(match, FC_FAMILY, n, &value) == FcResultMatch;
       ++n) {
    named = ToLowerAscii(reinterpret_cast<const char*>(value)) == ToLowerAscii(family);
  }
  FcChar8* file = nullptr;
  int index = 0;
  if (named && fc->patternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    fc->patternGetInteger(match, FC_INDEX, 0, &index);
    // The file string belongs to match, so the face is opened before match is destroyed. The index
    // selects one face in a collection file.
    face = OpenFace(reinterpret_cast<const char*>(file), index, false);
  }
  fc->patternDestroy(match);
  return face;
}

const FontconfigLibrary* FontLibrary::SystemFonts() {
  const FontconfigLibrary& fc = Fontconfig();
  if (!fc.failure.empty()) {
    Report("fontconfig", "System fonts are not searched: " + fc.failure);
    return nullptr;
  }
  // FcInit returns at once when a configuration is already loaded, so calling it for every search
  // is cheap.
  return fc.init() == FcFalse ? nullptr : &fc;
}

const Face* FontLibrary::OpenFace(const std::filesystem::path& path, long index, bool shape) {
  const std::string key = path.string() + "#" + std::to_string(index);
  const auto it = faces_.find(key);
  // May return null: a file that failed before is answered from the map.
  if (it != faces_.end()) return it->second.get();
  std::unique_ptr<Face> face;
  try {
    face = shape ? OpenShapeFont(path) : OpenOutlineFace(path, index);
  } catch (const FontError& e) {
    // By its words, which name the file, or only the library when FreeType cannot be loaded.
    Report(std::string("unreadable:") + e.what(), e.what());
  }
  const Face* out = face.get();
  faces_.emplace(key, std::move(face));  // a failed file stays null: it is not read again
  return out;
}

const Face* FontLibrary::StrokeSubstitute() {
  const std::filesystem::path path(kStrokeSubstitutePath);
  const std::string key = path.string() + "#stroke";
  const auto it = faces_.find(key);
  // An entry holding null means the stroke font failed earlier; it is not read again and the
  // system face below is used.
  if (it != faces_.end() && it->second) return it->second.get();
  if (it == faces_.end()) {
    try {
      faces_.emplace(key, OpenStrokeFont(path));
      return faces_[key].get();
    } catch (const FontError& e) {
      faces_.emplace(key, nullptr);
      Report("unreadable:" + key, e.what());
    }
  }
  return AnySystemFace();
}

const Face* FontLibrary::AnySystemFace() {
  // Callers dereference the result unchecked, so the box face stands in when fontconfig is
  // unavailable or its match cannot be opened.
  if (const Face* face = FindFamily("Liberation Sans", false, false, false)) return face;
  if (!box_) box_ = MakeBoxFace();
  return box_.get();
}

void FontLibrary::Report(const std::string& key, const std::string& message) {
  // Keys are mostly lower-case names, so "TXT.SHX" and "txt.shx" are reported once. The sink runs
  // with mutex_ held and must not call back into the library.
  if (!reported_.insert(key).second) return;
  sink_(message);
}

}  // namespace korvelin::engine::fonts

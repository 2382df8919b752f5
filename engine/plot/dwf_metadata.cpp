/*
 * Reads and changes the title and properties of a DWF file that has already been plotted. Both
 * public functions start with Open, which loads the whole file, unpacks it and finds the first
 * page section of the manifest. RewriteDwfMetadata edits the manifest and descriptor as XML in
 * memory, takes the graphics over unchanged and has BuildDwfPackage assemble a new file. Problems
 * found on the way are thrown as PlotError naming the path.
 */
#include "engine/plot/dwf_metadata.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "engine/plot/dwf_backend.h"
#include "engine/plot/file_output.h"
#include "engine/plot/plot_error.h"
#include "engine/plot/w2d_reader.h"

namespace korvelin::engine::plot {

namespace {

// The declaration is kept, so that the rewritten parts still say their encoding.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration;

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) {
  throw PlotError("DWF file " + path.string() + ": " + reason);
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be opened for reading");
  std::string bytes;
  char buffer[1 << 16];
  // The last read usually fails for want of a full buffer yet still delivers bytes, hence the
  // gcount test. The limit is checked after each block, so an oversized file is given up at most
  // 64 KiB past it.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxPlotFileBytes) {
      Fail(path, "is larger than " + std::to_string(kMaxPlotFileBytes) + " bytes");
    }
  }
  if (in.bad()) Fail(path, "could not be read to its end");
  return bytes;
}

// The package at `path` with its manifest parsed.
struct OpenPackage {
  DwfPackage package;
  pugi::xml_document manifest;
  // A handle into manifest, valid only as long as that document lives; Open therefore fills a
  // caller's object in place.
  pugi::xml_node section;
};

void Open(const std::filesystem::path& path, OpenPackage& out) {
  const std::string bytes = ReadWhole(path);
  // Errors of the package reader are rethrown with the path, so callers see one exception type.
  try {
    out.package = ReadDwfPackage(bytes);
  } catch (const std::exception& error) {
    Fail(path, std::string("is not a DWF package: ") + error.what());
  }
  const auto manifest = out.package.entries.find("manifest.xml");
  if (manifest == out.package.entries.end()) Fail(path, "has no manifest.xml");
  if (!out.manifest.load_string(manifest->second.c_str(), kParse))
    Fail(path, "has a broken manifest.xml");
  // pugixml answers a missing child with a null node whose own children are null too, so the one
  // test below covers every level of the chain.
  out.section = out.manifest.child("dwf:Manifest").child("dwf:Sections").child("dwf:Section");
  if (!out.section) Fail(path, "has no page section in its manifest");
}

std::string Serialise(const pugi::xml_document& document) {
  std::ostringstream out;
  document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Gives an empty string, never a null pointer, when the resource or its href is missing.
std::string Href(const pugi::xml_node& section, const char* role) {
  return section.child("dwf:Toc")
      .find_child_by_attribute("dwf:Resource", "role", role)
      .attribute("href")
      .value();
}

}  // namespace

DwfMetadata ReadDwfMetadata(const std::filesystem::path& path) {
  OpenPackage open;
  Open(path, open);
  DwfMetadata metadata;
  metadata.title = open.section.attribute("title").value();
  for (const pugi::xml_node property :
       open.manifest.child("dwf:Manifest").child("dwf:Properties").children("dwf:Property")) {
    metadata.properties.push_back({property.attribute("name").value(),
                                   property.attribute("value").value(),
                                   property.attribute("category").value()});
  }
  return metadata;
}

void RewriteDwfMetadata(const std::filesystem::path& path, const std::string& title,
                        const std::vector<PageProperty>& properties) {
  OpenPackage open;
  Open(path, open);
  pugi::xml_node root = open.manifest.child("dwf:Manifest");
  const std::string descriptorHref = Href(open.section, "descriptor");
  const std::string graphicsHref = Href(open.section, "2d streaming graphics");
  const auto descriptorEntry = open.package.entries.find(descriptorHref);
  const auto graphicsEntry = open.package.entries.find(graphicsHref);
  // The rewritten package holds just the manifest, descriptor and graphics. A file with further
  // entries is refused, since they would be lost.
  if (descriptorEntry == open.package.entries.end() ||
      graphicsEntry == open.package.entries.end() || open.package.entries.size() != 3) {
    Fail(path, "is not a one-page package as plots are written");
  }

  // The title stands in four places, all set here: the section and its graphics resource in the
  // manifest, and the page name and graphic resource in the descriptor.
  open.section.attribute("title").set_value(title.c_str());
  open.section.child("dwf:Toc")
      .find_child_by_attribute("dwf:Resource", "role", "2d streaming graphics")
      .attribute("title")
      .set_value(title.c_str());
  pugi::xml_node list = root.child("dwf:Properties");
  if (!list) list = root.insert_child_after("dwf:Properties", root.child("dwf:Interfaces"));
  // A property is identified by name and category together. A match gets the new value, an unknown
  // one is appended, and those not mentioned stay. If the list gives the same pair twice, with
  // values A then B, the second finds the element the first made and B remains.
  for (const PageProperty& property : properties) {
    pugi::xml_node element;
    for (pugi::xml_node existing : list.children("dwf:Property")) {
      if (property.name == existing.attribute("name").value() &&
          property.category == existing.attribute("category").value()) {
        element = existing;
        break;
      }
    }
    if (!element) {
      element = list.append_child("dwf:Property");
      element.append_attribute("name") = property.name.c_str();
      // Created empty so that the assignment after this block serves new and existing elements
      // alike.
      element.append_attribute("value");
      element.append_attribute("category") = property.category.c_str();
    }
    element.attribute("value").set_value(property.value.c_str());
  }

  pugi::xml_document descriptor;
  if (!descriptor.load_string(descriptorEntry->second.c_str(), kParse)) {
    Fail(path, "has a broken " + descriptorHref);
  }
  pugi::xml_node page = descriptor.child("ePlot:Page");
  page.attribute("name").set_value(title.c_str());
  page.child("ePlot:Resources")
      .child("ePlot:GraphicResource")
      .attribute("title")
      .set_value(title.c_str());

  DwfPackageParts parts;
  parts.manifest = Serialise(open.manifest);
  parts.descriptor = Serialise(descriptor);
  parts.descriptorHref = descriptorHref;
  // Moved rather than copied, as the stream can be large; its entry in open.package is not to be
  // used afterwards.
  parts.graphics = std::move(graphicsEntry->second);
  parts.graphicsHref = graphicsHref;
  // The first write to the path: any failure above leaves the plotted file as it was.
  WriteFileAtomically(path, BuildDwfPackage(parts));
}

}  // namespace korvelin::engine::plot

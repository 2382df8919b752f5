/*
 * Streams one plotted page into a DWF package. BeginPage opens the file, writes the manifest and
 * leaves a ZIP entry open for the graphics; the drawing calls go to the W2dWriter, whose output
 * passes through zip_ into file_. EndPage closes that entry, adds the descriptor and commits the
 * file. Each of these objects writes into the next, so they are released stream first and file
 * last. stream_ also marks an open page: without it the drawing calls do nothing. BuildDwfPackage
 * makes the same layout in memory from finished parts.
 */
#include "engine/plot/dwf_backend.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/plot/page_raster.h"
#include "engine/plot/plot_error.h"

namespace korvelin::engine::plot {

namespace {

constexpr std::string_view kDwfHeader = "(DWF V06.00)";
constexpr const char* kSectionType = "com.autodesk.dwf.ePlot";
constexpr const char* kEPlotInterfaceId = "715941D4-1AC2-4545-8185-BC40E053B551";
constexpr const char* kGraphicsRole = "2d streaming graphics";
constexpr const char* kGraphicsMime = "application/x-w2d";
constexpr const char* kDescriptorRole = "descriptor";
constexpr const char* kDescriptorMime = "text/xml";

// The shortest text that reads back as the same double, with a point as decimal sign whatever the
// locale: 297.0 gives "297". No double needs more than 24 characters in this form, so the buffer
// suffices.
std::string Number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Serialise(const pugi::xml_document& document) {
  std::ostringstream out;
  document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Keeps the given order and does not merge duplicates; pugixml escapes special characters when the
// document is saved.
void AppendDwfProperties(pugi::xml_node manifest, const std::vector<PageProperty>& properties) {
  auto list = manifest.append_child("dwf:Properties");
  for (const PageProperty& property : properties) {
    auto element = list.append_child("dwf:Property");
    element.append_attribute("name") = property.name.c_str();
    element.append_attribute("value") = property.value.c_str();
    element.append_attribute("category") = property.category.c_str();
  }
}

// Manifest and Descriptor both take the title from here, so the two parts agree even when the page
// has none.
std::string PageTitle(const PageSetup& page) {
  return page.title.empty() ? std::string("Page 1") : page.title;
}

// The ids and hrefs are passed in because the manifest is written before the graphics and the
// descriptor exist. pageId becomes the section's objectId, and Descriptor puts the same id on its
// page element.
std::string Manifest(const PageSetup& page, const std::string& pageId,
                     const std::string& sectionName, const std::string& descriptorHref,
                     const std::string& graphicsHref) {
  const std::string title = PageTitle(page);
  pugi::xml_document manifest;
  auto decl = manifest.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = manifest.append_child("dwf:Manifest");
  root.append_attribute("xmlns:dwf") = "DWF-Manifest:6.0";
  root.append_attribute("version") = "6.0";
  // pugixml copies the characters on assignment, so the temporary string may go at the end of the
  // statement.
  root.append_attribute("objectId") = NewUuid().c_str();
  auto interface = root.append_child("dwf:Interfaces").append_child("dwf:Interface");
  interface.append_attribute("name") = "ePlot";
  interface.append_attribute("href") = "ePlot";
  interface.append_attribute("objectId") = kEPlotInterfaceId;
  // Without properties the list element is left out altogether; RewriteDwfMetadata then inserts it
  // at this same place, after the interfaces.
  if (!page.properties.empty()) AppendDwfProperties(root, page.properties);
  auto section = root.append_child("dwf:Sections").append_child("dwf:Section");
  section.append_attribute("type") = kSectionType;
  section.append_attribute("name") = sectionName.c_str();
  section.append_attribute("title") = title.c_str();
  section.append_attribute("version") = "1.2";
  section.append_attribute("objectId") = pageId.c_str();
  section.append_attribute("plotOrder") = "1";
  auto source = section.append_child("dwf:Source");
  source.append_attribute("href") = page.sourceName.c_str();
  auto toc = section.append_child("dwf:Toc");
  auto descriptorResource = toc.append_child("dwf:Resource");
  descriptorResource.append_attribute("role") = kDescriptorRole;
  descriptorResource.append_attribute("mime") = kDescriptorMime;
  descriptorResource.append_attribute("href") = descriptorHref.c_str();
  auto graphicResource = toc.append_child("dwf:Resource");
  graphicResource.append_attribute("role") = kGraphicsRole;
  graphicResource.append_attribute("mime") = kGraphicsMime;
  graphicResource.append_attribute("href") = graphicsHref.c_str();
  graphicResource.append_attribute("title") = title.c_str();
  return Serialise(manifest);
}

// Needs the size of the finished W2D stream, so it can be built only once the graphics are
// complete.
std::string Descriptor(const PageSetup& page, const std::string& pageId,
                       const std::string& graphicsHref, std::uint64_t graphicsSize) {
  const std::string title = PageTitle(page);
  const std::string width = Number(page.widthMm);
  const std::string height = Number(page.heightMm);
  // Left, bottom, right and top of the whole sheet: a 420 by 297 mm page gives "0 0 420 297".
  const std::string clip = "0 0 " + width + " " + height;
  pugi::xml_document descriptor;
  auto decl = descriptor.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = descriptor.append_child("ePlot:Page");
  root.append_attribute("xmlns:ePlot") = "DWF-ePlot:1.2";
  root.append_attribute("version") = "1.2";
  root.append_attribute("name") = title.c_str();
  root.append_attribute("objectId") = pageId.c_str();
  root.append_attribute("plotOrder") = "1";
  auto paper = root.append_child("ePlot:Paper");
  paper.append_attribute("units") = "mm";
  paper.append_attribute("width") = width.c_str();
  paper.append_attribute("height") = height.c_str();
  paper.append_attribute("color") = "255 255 255";
  paper.append_attribute("clip") = clip.c_str();
  auto resources = root.append_child("ePlot:Resources");
  auto graphic = resources.append_child("ePlot:GraphicResource");
  graphic.append_attribute("role") = kGraphicsRole;
  graphic.append_attribute("mime") = kGraphicsMime;
  graphic.append_attribute("href") = graphicsHref.c_str();
  graphic.append_attribute("title") = title.c_str();
  graphic.append_attribute("objectId") = NewUuid().c_str();
  graphic.append_attribute("size") = std::to_string(graphicsSize).c_str();
  // The reciprocal takes stream units back to millimetres. It stands on the x and y diagonal of a
  // 4 by 4 matrix whose other diagonal entries are 1; at 100 units per millimetre, for instance,
  // it would be 0.01.
  const std::string unit = Number(1.0 / kW2dUnitsPerMm);
  const std::string transform = unit + " 0 0 0 0 " + unit + " 0 0 0 0 1 0 0 0 0 1";
  graphic.append_attribute("transform") = transform.c_str();
  return Serialise(descriptor);
}

}  // namespace

// Entries go in the order a streamed plot has them: manifest, graphics, descriptor. The header
// must reach the sink before the archive starts.
std::string BuildDwfPackage(const DwfPackageParts& parts) {
  StringSink sink;
  sink.Write(kDwfHeader);
  ZipWriter zip(sink);
  zip.Add("manifest.xml", parts.manifest);
  zip.Add(parts.graphicsHref, parts.graphics);
  zip.Add(parts.descriptorHref, parts.descriptor);
  zip.Finish();
  return sink.Take();
}

DwfBackend::DwfBackend(std::filesystem::path path, std::uint64_t maxFileBytes)
    : path_(std::move(path)), maxFileBytes_(maxFileBytes) {}

DwfBackend::~DwfBackend() {
  // Members go in reverse order: the stream, the archive, then the file (and its temporary).
}

// Whatever an unfinished earlier page left is dropped first, in the same order as in EndPage,
// along with its viewport, notes and count, so nothing carries over into the new page.
void DwfBackend::BeginPage(const PageSetup& page) {
  page_ = page;
  viewport_.reset();
  droppedTexts_ = 0;
  notes_.clear();
  stream_.reset();
  zip_.reset();
  file_.reset();
  // The page's size is checked before any file is made.
  auto stream = std::make_unique<W2dWriter>(page.widthMm, page.heightMm,
                                            [this](std::string_view text) { zip_->Append(text); });
  // The writer's callback looks up zip_ each time it runs, so the archive may be created after the
  // writer, but no graphics may be sent before BeginEntry.
  pageId_ = NewUuid();
  sectionName_ = "ePlot_" + pageId_;
  graphicsHref_ = sectionName_ + "/" + NewUuid() + ".w2d";
  file_ = std::make_unique<PlotFile>(path_, maxFileBytes_);
  file_->Write(kDwfHeader);
  zip_ = std::make_unique<ZipWriter>(*file_);
  zip_->Add("manifest.xml", Manifest(page_, pageId_, sectionName_, sectionName_ + "/descriptor.xml",
                                     graphicsHref_));
  zip_->BeginEntry(graphicsHref_);
  // Taken over only once the entry is open. If creating the file or archive throws, stream_ stays
  // null and the page counts as not begun.
  stream_ = std::move(stream);
  // An empty window has no usable corner, so the drawing origin falls back to 0, 0.
  stream_->Units(page.window.Empty() ? 0.0 : page.window.minX,
                 page.window.Empty() ? 0.0 : page.window.minY, page.millimetresPerUnit);
}

void DwfBackend::Layer(const std::string& name) {
  if (stream_) stream_->Layer(name);
}

void DwfBackend::Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) {
  if (stream_) stream_->Polyline(points, colour, lineweightMm);
}

void DwfBackend::Curve(const EllipticArc& arc, Rgb colour, double lineweightMm) {
  if (stream_) stream_->Curve(arc, colour, lineweightMm);
}

void DwfBackend::Dot(const Vec2& at, Rgb colour, double lineweightMm) {
  if (stream_) stream_->Dot(at, colour, lineweightMm);
}

void DwfBackend::FilledPolygon(const std::vector<Ring>& rings, Rgb colour) {
  if (stream_) stream_->FilledPolygon(rings, colour);
}

void DwfBackend::Text(const TextRun& run) {
  // An unpainted run left out loses only its searchable copy: its strokes are drawn.
  if (stream_ && !stream_->Text(run) && run.painted) ++droppedTexts_;
}

// PlacePicture has three outcomes: a raster to write, nothing with a reason in problem, or nothing
// without a reason, which means there is nothing to show. Only the second leads to a note and an
// outline.
void DwfBackend::Image(const std::array<Vec2, 4>& corners, const std::string& path) {
  if (!stream_) return;
  std::string problem;
  const std::optional<PageRaster> raster =
      viewport_ ? PlacePicture(corners, path, *viewport_, problem)
                : PlacePicture(corners, path, page_.widthMm, page_.heightMm, problem);
  if (raster) {
    stream_->Image(*raster);
    return;
  }
  if (problem.empty()) return;  // off the page
  const std::string note = problem + ": its outline plotted instead";
  // A picture placed many times with the same problem is noted once, though its outline is drawn
  // each time.
  if (std::find(notes_.begin(), notes_.end(), note) == notes_.end()) notes_.push_back(note);
  // The first corner is repeated because Polyline draws open runs; the outline is black at the
  // thinnest width.
  const Vec2 outline[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
  stream_->Polyline(outline, Rgb{0, 0, 0}, 0.0);
}

// Takes the box around the four corners, so their order does not matter. Viewports do not nest: a
// second call replaces the first, and EndViewport returns to the whole page.
void DwfBackend::BeginViewport(std::size_t /*number*/, const std::array<Vec2, 4>& corners) {
  geometry::Box area;
  for (const Vec2& corner : corners) area.Extend(corner);
  viewport_ = area;
}

void DwfBackend::EndViewport() { viewport_.reset(); }

// The order is fixed. The stream is finished while its ZIP entry is still open, EndEntry then
// yields the size the descriptor states, and the file is committed only after the archive is
// complete. A second call throws, because stream_ is already gone.
void DwfBackend::EndPage() {
  if (!stream_) throw PlotError("DWF page of " + path_.string() + " ended before it began");
  stream_->Finish();
  stream_.reset();
  const std::uint64_t graphicsSize = zip_->EndEntry();
  zip_->Add(sectionName_ + "/descriptor.xml",
            Descriptor(page_, pageId_, graphicsHref_, graphicsSize));
  zip_->Finish();
  zip_.reset();
  file_->Commit();
  file_.reset();
}

}  // namespace korvelin::engine::plot

#include "engine/plot/dwf_backend.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

#include "engine/plot/file_output.h"
#include "engine/plot/plot_error.h"
#include "engine/plot/zip_writer.h"

namespace korvelin::engine::plot {

namespace {

constexpr std::string_view kDwfHeader = "(DWF V06.00)";
constexpr const char* kSectionType = "com.autodesk.dwf.ePlot";
constexpr const char* kEPlotInterfaceId = "715941D4-1AC2-4545-8185-BC40E053B551";
constexpr const char* kGraphicsRole = "2d streaming graphics";
constexpr const char* kGraphicsMime = "application/x-w2d";
constexpr const char* kDescriptorRole = "descriptor";
constexpr const char* kDescriptorMime = "text/xml";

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

}  // namespace

std::string BuildDwfPackage(const DwfPackageParts& parts) {
  ZipWriter zip{std::string(kDwfHeader)};
  zip.Add("manifest.xml", parts.manifest);
  zip.Add(parts.descriptorHref, parts.descriptor);
  zip.Add(parts.graphicsHref, parts.graphics);
  return zip.Finish();
}

DwfBackend::DwfBackend(std::filesystem::path path) : path_(std::move(path)) {}

DwfBackend::~DwfBackend() = default;

void DwfBackend::BeginPage(const PageSetup& page) {
  page_ = page;
  stream_ = std::make_unique<W2dWriter>(page.widthMm, page.heightMm);
  droppedTexts_ = 0;
}

void DwfBackend::Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) {
  if (stream_) stream_->Polyline(points, colour, lineweightMm);
}

void DwfBackend::FilledPolygon(const std::vector<Ring>& rings, Rgb colour) {
  if (stream_) stream_->FilledPolygon(rings, colour);
}

void DwfBackend::Text(const TextRun& run) {
  if (stream_ && !stream_->Text(run)) ++droppedTexts_;
}

void DwfBackend::Image(const std::array<Vec2, 4>& corners, const std::string& /*path*/) {
  if (!stream_) return;
  const Vec2 outline[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
  stream_->Polyline(outline, Rgb{0, 0, 0}, 0.0);
}

void DwfBackend::EndPage() {
  if (!stream_) throw PlotError("DWF page of " + path_.string() + " ended before it began");
  const std::string pageId = NewUuid();
  const std::string sectionName = "ePlot_" + pageId;
  const std::string title = page_.title.empty() ? std::string("Page 1") : page_.title;

  DwfPackageParts parts;
  parts.graphics = stream_->Finish();
  stream_.reset();
  parts.graphicsHref = sectionName + "/" + NewUuid() + ".w2d";
  parts.descriptorHref = sectionName + "/descriptor.xml";

  const std::string width = Number(page_.widthMm);
  const std::string height = Number(page_.heightMm);
  const std::string clip = "0 0 " + width + " " + height;

  pugi::xml_document descriptor;
  {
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
    graphic.append_attribute("href") = parts.graphicsHref.c_str();
    graphic.append_attribute("title") = title.c_str();
    graphic.append_attribute("objectId") = NewUuid().c_str();
    graphic.append_attribute("size") = std::to_string(parts.graphics.size()).c_str();
    const std::string unit = Number(1.0 / kW2dUnitsPerMm);
    const std::string transform = unit + " 0 0 0 0 " + unit + " 0 0 0 0 1 0 0 0 0 1";
    graphic.append_attribute("transform") = transform.c_str();
  }
  parts.descriptor = Serialise(descriptor);

  pugi::xml_document manifest;
  {
    auto decl = manifest.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto root = manifest.append_child("dwf:Manifest");
    root.append_attribute("xmlns:dwf") = "DWF-Manifest:6.0";
    root.append_attribute("version") = "6.0";
    root.append_attribute("objectId") = NewUuid().c_str();
    auto interface = root.append_child("dwf:Interfaces").append_child("dwf:Interface");
    interface.append_attribute("name") = "ePlot";
    interface.append_attribute("href") = "ePlot";
    interface.append_attribute("objectId") = kEPlotInterfaceId;
    auto section = root.append_child("dwf:Sections").append_child("dwf:Section");
    section.append_attribute("type") = kSectionType;
    section.append_attribute("name") = sectionName.c_str();
    section.append_attribute("title") = title.c_str();
    section.append_attribute("version") = "1.2";
    section.append_attribute("objectId") = pageId.c_str();
    section.append_attribute("plotOrder") = "1";
    auto source = section.append_child("dwf:Source");
    source.append_attribute("href") = page_.title.c_str();
    auto toc = section.append_child("dwf:Toc");
    auto descriptorResource = toc.append_child("dwf:Resource");
    descriptorResource.append_attribute("role") = kDescriptorRole;
    descriptorResource.append_attribute("mime") = kDescriptorMime;
    descriptorResource.append_attribute("href") = parts.descriptorHref.c_str();
    auto graphicResource = toc.append_child("dwf:Resource");
    graphicResource.append_attribute("role") = kGraphicsRole;
    graphicResource.append_attribute("mime") = kGraphicsMime;
    graphicResource.append_attribute("href") = parts.graphicsHref.c_str();
    graphicResource.append_attribute("title") = title.c_str();
  }
  parts.manifest = Serialise(manifest);

  WriteFileAtomically(path_, BuildDwfPackage(parts));
}

}  // namespace korvelin::engine::plot

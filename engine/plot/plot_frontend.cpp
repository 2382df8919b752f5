/*
 * Drives a plot from drawing entities to the calls of a Backend. PlotToFile chooses the back end
 * and the options, PlotWindow checks the window, and FrontEnd::Run opens the page, draws the
 * viewports, then the plotted space, and closes the page. Each entity passes through Entity, which
 * settles layer, colour and lineweight, and on to Draw; block references recurse through Expand
 * with a new Context. Geometry stays in the plotted space's coordinates until it has been clipped
 * against `clip_`, and Paper shifts it just before it reaches the back end. Viewport changes
 * `clip_`, `frozenHere_` and `layerSet_` for its contents and must put them back afterwards.
 */
#include "engine/plot/plot_frontend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/ascii_case.h"
#include "core/utf8.h"
#include "engine/fonts/face.h"
#include "engine/geometry/curve_math.h"
#include "engine/geometry/tessellate.h"
#include "engine/geometry/text_metrics.h"
#include "engine/geometry/transform.h"
#include "engine/plot/aci_colours.h"
#include "engine/plot/clip.h"
#include "engine/plot/drawing_units.h"
#include "engine/plot/dwf_backend.h"
#include "engine/plot/plot_error.h"
#include "engine/plot/svg_backend.h"

namespace korvelin::engine::plot {

namespace {

using geometry::Affine2D;
using geometry::Box;
using geometry::Shape;
using geometry::Vec3;

// The default lineweight (0.25 mm) in hundredths of a millimetre.
constexpr int kDefaultLineweight = 25;

// What a block's contents inherit from the reference that places them.
struct Context {
  // Applied only where `identity` is false, so entities of the plotted space itself are drawn
  // without being transformed.
  Affine2D transform;  // block coordinates -> world
  bool identity = true;
  int depth = 0;                   // 0 in the plotted space, 1 inside a block, ...
  PlotLayer layer;                 // what layer 0 stands for inside the block
  std::string_view layerName;      // and its name
  Rgb blockColour{255, 255, 255};  // what a by-block colour resolves to
  int blockLineweight = kLineweightDefault;
};

// Serves one plot: Run moves the report out at the end. The source and the back end are held by
// reference and must outlive it; the options are copied.
class FrontEnd {
 public:
  FrontEnd(const PlotSource& source, const Box& window, Backend& backend,
           const PlotOptions& options)
      : source_(source), window_(window), clip_(window), backend_(backend), options_(options) {}

  PlotReport Run() {
    PageSetup page;
    // One unit of the plotted space becomes one millimetre of page, so a window 420 units wide
    // gives a 420 mm page. `millimetresPerUnit` is only passed on and scales nothing here.
    page.widthMm = window_.maxX - window_.minX;
    page.heightMm = window_.maxY - window_.minY;
    page.window = window_;
    page.title = options_.title;
    page.sourceName = options_.sourceName;
    page.layoutName = options_.layoutName;
    page.millimetresPerUnit = options_.millimetresPerUnit;
    page.properties = options_.properties;
    backend_.BeginPage(page);
    // Viewports first, so that the layout's own lines and texts lie over what they show.
    const std::vector<PlotViewport> viewports = source_.Viewports();
    for (std::size_t i = 0; i < viewports.size(); ++i) Viewport(viewports[i], i);
    // Depth 0 with no transform: layer "0" means itself here, and a by-block lineweight falls back
    // to the default.
    const Context top;
    source_.VisitSpace(window_, [&](const PlotEntity& entity) { Entity(entity, top); });
    backend_.EndPage();
    return std::move(report_);
  }

 private:
  // Moves the window's lower-left corner to the page's origin: with a window starting at (100,
  // 50), the point (110, 55) lands at (10, 5).
  Vec2 Paper(const Vec2& p) const { return {p.x - window_.minX, p.y - window_.minY}; }

  // Model space through the viewport's view, clipped to the viewport's rectangle (and the
  // window). A viewport without area, without a view height or outside the window shows nothing.
  void Viewport(const PlotViewport& viewport, std::size_t number) {
    Box rectangle;
    rectangle.Extend(
        Vec2{viewport.center.x - 0.5 * viewport.width, viewport.center.y - 0.5 * viewport.height});
    rectangle.Extend(
        Vec2{viewport.center.x + 0.5 * viewport.width, viewport.center.y + 0.5 * viewport.height});
    // Where rectangle and window do not overlap, a maximum comes out below its minimum, which the
    // test below catches.
    const Box clip{std::max(rectangle.minX, window_.minX), std::max(rectangle.minY, window_.minY),
                   std::min(rectangle.maxX, window_.maxX), std::min(rectangle.maxY, window_.maxY)};
    // Paper units per model unit: a viewport 200 high showing a view height of 50 has scale 4. A
    // zero view height gives infinity or NaN, and both are turned away below, before the border is
    // drawn.
    const double scale = viewport.height / viewport.viewHeight;
    if (!(clip.maxX > clip.minX) || !(clip.maxY > clip.minY) || !std::isfinite(scale) ||
        !(scale > 0.0)) {
      return;
    }
    // paper = center + scale·(R(twist)·(m - target) - viewCenter)
    const Affine2D toPaper = geometry::Compose(
        Affine2D::Translation(viewport.center.x - scale * viewport.viewCenter.x,
                              viewport.center.y - scale * viewport.viewCenter.y),
        geometry::Compose(
            Affine2D::Scaling(scale, scale),
            geometry::Compose(Affine2D::Rotation(viewport.twistDegrees),
                              Affine2D::Translation(-viewport.target.x, -viewport.target.y))));
    // Example without twist and with the target at 0: centre (100, 100), scale 4 and view centre
    // (10, 5) send the model point (10, 5) to (40 + 60, 20 + 80), the viewport's centre. The
    // inverse is needed to ask the source for the visible part of model space.
    const std::optional<Affine2D> toModel = toPaper.Inverse();
    if (!toModel) return;
    // All four corners are mapped because a twist turns the rectangle. The upright box around them
    // can reach beyond the view, so the entities found still need clipping when drawn.
    Box model;
    for (const Vec2& corner : {Vec2{clip.minX, clip.minY}, Vec2{clip.maxX, clip.minY},
                               Vec2{clip.maxX, clip.maxY}, Vec2{clip.minX, clip.maxY}}) {
      model.Extend(toModel->Apply(corner));
    }
    std::array<Vec2, 4> corners = {Paper({clip.minX, clip.minY}), Paper({clip.maxX, clip.minY}),
                                   Paper({clip.maxX, clip.maxY}), Paper({clip.minX, clip.maxY})};
    backend_.BeginViewport(number, corners);
    layerSet_ = false;  // each viewport starts its layers afresh
    // In the plotted space's coordinates, not the model's: `toPaper` is applied to each shape
    // before it is clipped.
    clip_ = clip;
    // Points into `viewport`, so it is reset before this method returns.
    frozenHere_ = &viewport.frozenLayers;
    // Depth stays 0, because model space is not a block: layer "0" keeps its own meaning there.
    Context inside;
    inside.transform = toPaper;
    inside.identity = false;
    source_.VisitModelSpace(model, [&](const PlotEntity& entity) { Entity(entity, inside); });
    // Restored before the border is drawn: the border is clipped to the window only, and a layer
    // frozen inside the viewport does not hide the frame around it.
    clip_ = window_;
    frozenHere_ = nullptr;
    layerSet_ = false;
    backend_.EndViewport();
    // The border, as an entity of the layout on the viewport's layer.
    geometry::PolylineShape outline;
    // Built from the full rectangle rather than from `clip`, so no edge is drawn where the window
    // merely cuts the viewport.
    for (const Vec2& corner :
         {Vec2{rectangle.minX, rectangle.minY}, Vec2{rectangle.maxX, rectangle.minY},
          Vec2{rectangle.maxX, rectangle.maxY}, Vec2{rectangle.minX, rectangle.maxY}}) {
      outline.vertices.push_back({corner});
    }
    outline.closed = true;
    const geometry::Shape border = std::move(outline);
    PlotEntity entity;
    entity.shape = &border;
    entity.layer = viewport.layer;
    entity.colour = viewport.colour;
    entity.trueColour = viewport.trueColour;
    Entity(entity, Context{});
  }

  // Whether the viewport being drawn freezes layer `name`.
  bool FrozenInViewport(std::string_view name) const {
    if (!frozenHere_) return false;
    return std::any_of(frozenHere_->begin(), frozenHere_->end(),
                       [&](const std::string& frozen) { return EqualsNoCase(frozen, name); });
  }

  // The entity's true colour wins, then by-block, then by-layer. An index outside 0 to 255 is
  // treated as by-layer, and within a layer too the true colour goes before the index.
  Rgb ResolveColour(const PlotEntity& entity, const PlotLayer& layer, const Context& context) {
    if (entity.trueColour >= 0) return TrueColour(entity.trueColour);
    if (entity.colour == kColourByBlock) return context.blockColour;
    if (entity.colour == kColourByLayer || entity.colour < 0 || entity.colour > 255) {
      return layer.trueColour >= 0 ? TrueColour(layer.trueColour) : AciColour(layer.colour);
    }
    return AciColour(entity.colour);
  }

  // Hundredths of a millimetre, or kLineweightDefault.
  static int ResolveLineweight(const PlotEntity& entity, const PlotLayer& layer,
                               const Context& context) {
    int value = entity.lineweight;
    if (value == kLineweightByLayer) value = layer.lineweight;
    // Tested after by-layer, so a layer whose own value is by-block is resolved as well. Any
    // negative value still left becomes the default.
    if (value == kLineweightByBlock) value = context.blockLineweight;
    return value < 0 ? kLineweightDefault : value;
  }

  double LineweightMm(int hundredths) const {
    if (!options_.lineweightDisplay) return 0.0;
    // A negative value is the default marker and prints as 0.25 mm; 50 gives 0.5 mm, and an
    // explicit 0 stays 0.
    return (hundredths < 0 ? kDefaultLineweight : hundredths) / 100.0;
  }

  void Note(const std::string& note) {
    // Arrays and repeated references meet the same problem many times; each text is kept once.
    if (std::find(report_.notes.begin(), report_.notes.end(), note) == report_.notes.end()) {
      report_.notes.push_back(note);
    }
  }

  void Entity(const PlotEntity& entity, const Context& context) {
    // Counted before any test, so hidden and empty entities use up the limit too: it bounds the
    // work done, not just what is drawn. Exactly `maxEntities` still passes.
    if (++report_.entities > options_.maxEntities) {
      throw PlotError("the plot window holds more than " + std::to_string(options_.maxEntities) +
                      " entities with its block contents; plot stopped");
    }
    if (entity.shape == nullptr) return;
    // Inside a block, layer 0 stands for the layer of the reference.
    const bool onReferenceLayer = context.depth > 0 && entity.layer == "0";
    // Resolved once for each entity; nested references on layer "0" hand the outermost named layer
    // down through `context`.
    const PlotLayer layer = onReferenceLayer ? context.layer : source_.Layer(entity.layer);
    const std::string_view layerName = onReferenceLayer ? context.layerName : entity.layer;
    // A frozen layer hides a reference's whole contents too.
    if (layer.frozen || FrozenInViewport(layerName)) return;
    const Rgb colour = OnWhitePaper(ResolveColour(entity, layer, context));
    const int lineweight = ResolveLineweight(entity, layer, context);

    if (const auto* insert = std::get_if<geometry::InsertShape>(entity.shape)) {
      // The reference's resolved colour, lineweight and layer become what its contents inherit.
      // Expand fills in the transform for each array cell.
      Context inner;
      inner.depth = context.depth + 1;
      inner.layer = layer;
      inner.layerName = layerName;
      inner.blockColour = colour;
      inner.blockLineweight = lineweight;
      Expand(*insert, context, inner);
      // Attributes are placed with the reference's own surroundings, not with the block's
      // transform, so they start from the outer context. Only the by-block values come from the
      // reference.
      Context attributes = context;
      attributes.blockColour = colour;
      attributes.blockLineweight = lineweight;
      for (const PlotEntity& attribute : entity.attributes) Entity(attribute, attributes);
      return;
    }
    // Placed after the reference branch on purpose: a reference on a layer that is off or not
    // plotted still shows the contents lying on other layers, unlike the frozen test above.
    if (layer.off || !layer.plot) return;
    // The back end is told of a layer only on a change. `layerSet_` forces the call for the first
    // entity of a page or viewport, even when the name equals the one remembered.
    if (layerName != currentLayer_ || !layerSet_) {
      layerSet_ = true;
      currentLayer_ = std::string(layerName);
      backend_.Layer(currentLayer_);
    }
    Draw(*entity.shape, context, colour, LineweightMm(lineweight));
  }

  // Circles, arcs and ellipses lying wholly in the window go to the back end as curves: an affine
  // transform keeps an ellipse an ellipse. Returns false for other shapes and for curves the
  // window cuts, which are flattened and clipped.
  bool TrueCurve(const Shape& shape, const Context& context, Rgb colour, double lineweightMm) {
    using namespace geometry::detail;
    // A circle, an arc and an ellipse all fit this form, so one path serves the three. A sheared
    // or unevenly scaled circle only changes `p` and `q`.
    Vec2 center;
    Vec2 p;  // the two conjugate semi-diameters: center + p·cos t + q·sin t
    Vec2 q;
    double start = 0.0;
    double sweep = kTwoPi;
    if (const auto* circle = std::get_if<geometry::CircleShape>(&shape)) {
      center = XY(circle->center);
      p = {circle->radius, 0.0};
      q = {0.0, circle->radius};
    } else if (const auto* arc = std::get_if<geometry::ArcShape>(&shape)) {
      center = XY(arc->center);
      p = {arc->radius, 0.0};
      q = {0.0, arc->radius};
      start = Radians(arc->startAngle);
      sweep = SweepRadians(start, Radians(arc->endAngle));
    } else if (const auto* ellipse = std::get_if<geometry::EllipseShape>(&shape)) {
      center = XY(ellipse->center);
      p = XY(ellipse->majorAxis);
      q = MinorAxis(p, ellipse->ratio);
      start = ellipse->startParam;
      sweep = SweepRadians(ellipse->startParam, ellipse->endParam);
    } else {
      return false;
    }
    if (!context.identity) {
      // The centre takes the translation as well; `p` and `q` are directions and must not.
      center = context.transform.Apply(center);
      p = context.transform.ApplyVector(p);
      q = context.transform.ApplyVector(q);
    }
    // Cross(p, q) is zero when the curve has collapsed to a line and has no proper axes; NaN and
    // infinity are turned away too. Draw then flattens the shape.
    if (!(sweep > 0.0) || !std::isfinite(Cross(p, q)) || std::fabs(Cross(p, q)) < 1e-12) {
      return false;
    }
    Box box;
    ExtendByEllipseArc(box, center, p, q, start, sweep);
    // The box covers only the arc's own span, so an arc inside the clip qualifies even if its full
    // ellipse would reach out.
    if (!clip_.Contains(box)) return false;
    // The principal axes: u (major) and v at parameter offset t0.
    const double t0 = 0.5 * std::atan2(2.0 * Dot(p, q), Dot(p, p) - Dot(q, q));
    const Vec2 u = p * std::cos(t0) + q * std::sin(t0);
    Vec2 v = p * (-std::sin(t0)) + q * std::cos(t0);
    double from = start - t0;
    if (Cross(u, v) < 0.0) {
      // Turned over: run the other way round, so that the arc is counterclockwise.
      v = v * -1.0;
      // Negating v reverses the parameter, so the old end becomes the new start. With t0 = 0, an
      // arc from 0 over 90 degrees now starts at -90 and runs up to 0.
      from = -(start + sweep - t0);
    }
    EllipticArc arc;
    arc.center = Paper(center);
    arc.majorRadius = Length(u);
    arc.minorRadius = Length(v);
    arc.tiltDegrees = Degrees(std::atan2(u.y, u.x));
    // A full turn has no meaningful start, so it is passed as exactly 0 and 360, free of rounding.
    arc.startDegrees = sweep >= kTwoPi ? 0.0 : Degrees(from);
    arc.sweepDegrees = sweep >= kTwoPi ? 360.0 : Degrees(sweep);
    backend_.Curve(arc, colour, lineweightMm);
    return true;
  }

  void Expand(const geometry::InsertShape& insert, const Context& outer, Context inner) {
    // Also ends the recursion of a block that contains itself.
    if (inner.depth > kMaxBlockDepth) {
      Note("block \"" + insert.blockName + "\" nested deeper than " +
           std::to_string(kMaxBlockDepth) + " levels (or containing itself): left out there");
      return;
    }
    // Counts below 1 mean a single cell. The product is formed in long long, where two int factors
    // cannot overflow.
    const long long columns = std::max(1, insert.columns);
    const long long rows = std::max(1, insert.rows);
    const long long cells = std::min(columns * rows, kMaxArrayCells);
    if (columns * rows > kMaxArrayCells) {
      Note("array of block \"" + insert.blockName + "\" has " + std::to_string(columns * rows) +
           " cells: only the first " + std::to_string(kMaxArrayCells) + " plotted");
    }
    for (long long cell = 0; cell < cells; ++cell) {
      // Cells run along a row first: with 3 columns, cell 7 is column 1 of row 2.
      const int column = static_cast<int>(cell % columns);
      const int row = static_cast<int>(cell / columns);
      Vec3 base;
      bool ready = false;
      // The base point is known only once the source has begun the visit, so the transform is
      // built at the first entity and reused for the rest of this cell. `inner` is this call's own
      // copy and is overwritten cell by cell.
      const bool found = source_.VisitBlock(insert.blockName, base, [&](const PlotEntity& e) {
        if (!ready) {
          inner.transform = geometry::Compose(
              outer.transform, geometry::ArrayCellTransform(insert, {base.x, base.y}, column, row));
          inner.identity = false;
          ready = true;
        }
        Entity(e, inner);
      });
      if (!found) {
        Note("block \"" + insert.blockName + "\" does not exist: its references are left out");
        // Leaving at the first cell spares the others the same failed lookup.
        return;
      }
    }
  }

  void Draw(const Shape& shape, const Context& context, Rgb colour, double lineweightMm) {
    if (std::holds_alternative<std::monostate>(shape)) return;
    // Tried on the untransformed shape, since TrueCurve applies the context itself. It has to come
    // before the general path, which would flatten the curve.
    if (TrueCurve(shape, context, colour, lineweightMm)) return;
    if (const auto* point = std::get_if<geometry::PointShape>(&shape)) {
      Vec2 at{point->position.x, point->position.y};
      if (!context.identity) at = context.transform.Apply(at);
      // A point is either shown or not; it goes out as a dot and is never tessellated.
      Box spot;
      spot.Extend(at);
      if (clip_.Contains(spot)) backend_.Dot(Paper(at), colour, lineweightMm);
      return;
    }
    if (!context.identity) {
      // From here on shapes are in the plotted space's coordinates, so DrawWorld needs no context.
      DrawWorld(geometry::Transformed(shape, context.transform, kCurveTolerance), colour,
                lineweightMm);
    } else {
      DrawWorld(shape, colour, lineweightMm);
    }
  }

  void DrawWorld(const Shape& shape, Rgb colour, double lineweightMm) {
    if (const auto* text = std::get_if<geometry::TextShape>(&shape)) {
      Texts(geometry::LayoutText(*text), text->style, text->font != nullptr, colour, lineweightMm);
      return;
    }
    if (const auto* mtext = std::get_if<geometry::MTextShape>(&shape)) {
      Texts(geometry::LayoutText(*mtext), mtext->style, mtext->font != nullptr, colour,
            lineweightMm);
      return;
    }
    if (const auto* image = std::get_if<geometry::ImageShape>(&shape)) {
      Picture(*image);
      return;
    }
    const geometry::Tessellation flat = geometry::Tessellate(shape, kCurveTolerance);
    if (flat.capped) Note("a hatch pattern was cut short at its segment cap");
    for (const auto& polyline : flat.polylines) Stroke(polyline, colour, lineweightMm);
    if (!flat.filled.empty()) {
      // Even-odd rings go out together, because an inner ring cuts a hole only within the same
      // polygon. Otherwise each ring is a polygon of its own, and overlaps stay filled.
      if (flat.evenOdd) {
        Fill(flat.filled, colour);
      } else {
        for (const auto& ring : flat.filled) Fill({ring}, colour);
      }
    }
    for (const geometry::Segment& segment : flat.patternSegments) {
      const Vec2 points[2] = {segment.from, segment.to};
      Stroke(points, colour, lineweightMm);
    }
  }

  void Stroke(std::span<const Vec2> points, Rgb colour, double lineweightMm) {
    // One polyline can leave the clip area and come back, which gives several runs. They are
    // shifted to paper after clipping, because `clip_` is not in paper coordinates.
    for (auto& run : ClipPolyline(points, clip_)) {
      for (Vec2& p : run) p = Paper(p);
      backend_.Polyline(run, colour, lineweightMm);
    }
  }

  void Fill(const std::vector<geometry::Ring>& rings, Rgb colour) {
    std::vector<Ring> kept;
    for (const auto& ring : rings) {
      Ring clipped = ClipRing(ring, clip_);
      // A ring wholly outside is dropped without affecting the others, and the back end is not
      // called when none is left.
      if (clipped.empty()) continue;
      for (Vec2& p : clipped) p = Paper(p);
      kept.push_back(std::move(clipped));
    }
    if (!kept.empty()) backend_.FilledPolygon(kept, colour);
  }

  // `resolved`: the shape carries its style's face, so each run is named by the face it was
  // measured with (an inline font change's own); otherwise the source names the style's font.
  // A line in a face drawn by strokes plots as those strokes, as a CAD plot draws it: no viewer
  // has a shape font to draw a text run in. Its run follows unpainted, so that a viewer still
  // finds and selects the string where the strokes stand.
  void Texts(const std::vector<geometry::TextLine>& lines, const std::string& style, bool resolved,
             Rgb colour, double lineweightMm) {
    for (const geometry::TextLine& line : lines) {
      if (line.text.empty()) continue;
      Box box;
      for (const Vec2& corner : geometry::TextLineCorners(line)) box.Extend(corner);
      // Text runs are not cut: a line that reaches into the clip area goes out whole. Its strokes,
      // where it has any, are clipped one by one in Stroke.
      if (!clip_.Intersects(box)) continue;
      const bool stroked = resolved && line.face != nullptr && line.face->HasStrokes();
      if (stroked) TextStrokes(line, colour, lineweightMm);
      TextRun run;
      run.text = line.text;
      run.position = Paper(line.anchor);
      run.alignment = line.alignment;
      run.advance = line.advance;
      run.height = line.height;
      run.widthFactor = line.widthFactor;
      run.rotation = line.rotation;
      run.oblique = line.oblique;
      run.backward = line.backward;
      run.upsideDown = line.upsideDown;
      run.fontName = resolved && line.face != nullptr ? line.face->Name() : source_.FontName(style);
      // Without a usable value the run keeps its own default cap height.
      if (resolved && line.face != nullptr && line.face->CapHeightPerEm() > 0.0) {
        run.capHeightPerEm = line.face->CapHeightPerEm();
      }
      run.colour = colour;
      run.painted = !stroked;
      backend_.Text(run);
    }
  }

  // The glyphs' strokes, walked by advance and kerning as the measuring walks them, mapped from
  // the glyph frame to the world as TextLineCorners maps the ink box.
  void TextStrokes(const geometry::TextLine& line, Rgb colour, double lineweightMm) {
    // Not null: Texts calls this only for a line whose face it has checked.
    const fonts::Face& face = *line.face;
    const double slant = std::tan(line.oblique * std::numbers::pi / 180.0);
    const double sx = line.backward ? -1.0 : 1.0;
    const double sy = line.upsideDown ? -1.0 : 1.0;
    const double angle = line.rotation * std::numbers::pi / 180.0;
    const Vec2 ex{std::cos(angle), std::sin(angle)};
    const Vec2 ey{-ex.y, ex.x};
    // Glyph coordinates are fractions of the text height; the width factor stretches x alone.
    const double width = line.height * line.widthFactor;
    double pen = 0.0;
    char32_t previous = 0;
    bool first = true;
    std::vector<Vec2> points;
    // There is no step in the loop header: utf8::Next moves `pos` past each character it decodes.
    for (std::size_t pos = 0; pos < line.text.size();) {
      const char32_t c = utf8::Next(line.text, pos);
      // Kerning belongs to the pair, so it is added before the second glyph is drawn and left out
      // before the first.
      if (!first) pen += face.Kerning(previous, c);
      for (const fonts::GlyphStroke& stroke : face.Strokes(c)) {
        if (stroke.size() < 2) continue;
        points.clear();
        for (const fonts::StrokePoint& p : stroke) {
          const double gx = (pen + p.x) * width;
          const double gy = p.y * line.height;
          // Slant comes first, then mirroring, then rotation about the line's start. At 15 degrees
          // oblique, a point 2 units up moves 2 * 0.268 = 0.536 to the right, and a backward line
          // mirrors that lean along with the glyph.
          const double lx = sx * (gx + gy * slant);
          const double ly = sy * gy;
          points.push_back(
              Vec2{line.start.x + ex.x * lx + ey.x * ly, line.start.y + ex.y * lx + ey.y * ly});
        }
        Stroke(points, colour, lineweightMm);
      }
      pen += face.Glyph(c).advance;
      previous = c;
      first = false;
    }
  }

  void Picture(const geometry::ImageShape& image) {
    const Vec2 origin{image.insert.x, image.insert.y};
    // `image.u` and `image.v` span one pixel, so the pixel counts stretch them to the full sides:
    // 0.1 per pixel over 500 pixels is 50 units.
    const Vec2 u{image.u.x * image.pixelsU, image.u.y * image.pixelsU};
    const Vec2 v{image.v.x * image.pixelsV, image.v.y * image.pixelsV};
    // Goes round from the insertion point along u first, the order in which PlacePicture reads its
    // corners.
    const std::array<Vec2, 4> corners = {origin, Vec2{origin.x + u.x, origin.y + u.y},
                                         Vec2{origin.x + u.x + v.x, origin.y + u.y + v.y},
                                         Vec2{origin.x + v.x, origin.y + v.y}};
    Box box;
    for (const Vec2& corner : corners) box.Extend(corner);
    if (!clip_.Intersects(box)) return;
    std::array<Vec2, 4> paper;
    for (std::size_t i = 0; i < 4; ++i) paper[i] = Paper(corners[i]);
    // The corners are passed uncut even when the clip area crosses the picture.
    backend_.Image(paper, image.path);
  }

  const PlotSource& source_;
  Box window_;
  Box clip_;  // what is drawn is clipped to this: the window, or a viewport's part of it
  const std::vector<std::string>* frozenHere_ = nullptr;  // of the viewport being drawn
  Backend& backend_;
  PlotOptions options_;
  PlotReport report_;
  // A copy of its own, because the names seen in Entity are views into entities that may be gone
  // by the next call.
  std::string currentLayer_;
  bool layerSet_ = false;
};

bool EndsWithSvg(const std::filesystem::path& path) {
  // Only the last extension counts, in either case: "Plan.SVG" matches, "plan.svg.dwf" does not.
  return EqualsNoCase(path.extension().string(), ".svg");
}

}  // namespace

PlotReport PlotWindow(const PlotSource& source, const Vec2& corner1, const Vec2& corner2,
                      Backend& backend, const PlotOptions& options) {
  // The corners may come in any order, since Extend sorts them into minimum and maximum.
  Box window;
  window.Extend(corner1);
  window.Extend(corner2);
  const bool finite = std::isfinite(window.minX) && std::isfinite(window.minY) &&
                      std::isfinite(window.maxX) && std::isfinite(window.maxY);
  // Checked before the back end sees a page, because the page size and all paper coordinates
  // derive from this window.
  if (!finite || !(window.maxX > window.minX) || !(window.maxY > window.minY)) {
    throw PlotError("the plot window (" + std::to_string(corner1.x) + ", " +
                    std::to_string(corner1.y) + ") - (" + std::to_string(corner2.x) + ", " +
                    std::to_string(corner2.y) + ") has no area");
  }
  return FrontEnd(source, window, backend, options).Run();
}

PlotResult PlotToFile(const PlotSource& source, const LayoutSettings& layoutSettings,
                      const std::filesystem::path& path) {
  PlotOptions options;
  options.lineweightDisplay = layoutSettings.lineweightDisplay;
  options.title = layoutSettings.title.empty() ? layoutSettings.drawingName : layoutSettings.title;
  options.sourceName = layoutSettings.drawingName;
  options.layoutName = layoutSettings.layoutName;
  options.millimetresPerUnit = MillimetresPerUnit(layoutSettings.insertionUnits);
  for (const auto& [name, value] : layoutSettings.properties) {
    options.properties.push_back({name, value, kPlotCategory});
  }
  // Decided by the file name before the configuration is looked at, so an SVG plot works with any
  // `configName`.
  if (EndsWithSvg(path)) {
    SvgBackend svg(path, layoutSettings.maxFileBytes);
    PlotReport report = PlotWindow(source, layoutSettings.windowLowerLeft,
                                   layoutSettings.windowUpperRight, svg, options);
    return {true, {}, std::move(report.notes)};
  }
  // Refused before a DwfBackend exists for the path, and reported through the result rather than
  // thrown.
  if (layoutSettings.configName != kDwfPlotterConfig) {
    PlotResult refused;
    refused.reason = "no plotter is known for the configuration \"" + layoutSettings.configName +
                     "\"; only \"" + std::string(kDwfPlotterConfig) + "\" plots";
    return refused;
  }
  DwfBackend dwf(path, layoutSettings.maxFileBytes);
  PlotReport report = PlotWindow(source, layoutSettings.windowLowerLeft,
                                 layoutSettings.windowUpperRight, dwf, options);
  // Read after PlotWindow has returned, when the count covers the whole page.
  if (dwf.droppedTexts() > 0) {
    report.notes.push_back(std::to_string(dwf.droppedTexts()) +
                           " text runs starting outside the page left out of the DWF stream");
  }
  for (const std::string& note : dwf.notes()) report.notes.push_back(note);
  return {true, {}, std::move(report.notes)};
}

}  // namespace korvelin::engine::plot

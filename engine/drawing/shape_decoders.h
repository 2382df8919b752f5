// The decoders of entity geometry, one per shape an entity type decodes to; the registry of
// entity_types.h names which type uses which.
//
// Each reads the entity's fields (defaults for absent ones, as the file format gives them) and
// returns its shape; none resolves handles except through the image lookup it is given. They
// throw dxf::DxfError for a field that is not a number. Stateless; safe from any thread that
// owns the file they read.
#pragma once

#include "engine/drawing/entity_types.h"
#include "engine/geometry/shapes.h"

namespace korvelin::engine::drawing {

// `shape`, read in the object coordinate system of the entity whose fields are `fields`, placed
// in the world by the arbitrary-axis rule at height `elevation` along its extrusion (210). The
// decoders of the types whose coordinates are object coordinates (CIRCLE, ARC, LWPOLYLINE, 2D
// POLYLINE, SOLID, TRACE, HATCH, TEXT, ATTRIB, ATTDEF, INSERT) give world shapes through it;
// MTEXT, whose insertion point and direction are world values, lies in the extrusion's plane.
geometry::Shape InObjectCoordinates(const TagFields& fields, geometry::Shape shape,
                                    double elevation);

geometry::Shape DecodeLine(const ShapeSource& s);
geometry::Shape DecodePoint(const ShapeSource& s);
geometry::Shape DecodeCircle(const ShapeSource& s);
geometry::Shape DecodeArc(const ShapeSource& s);
geometry::Shape DecodeEllipse(const ShapeSource& s);
geometry::Shape DecodeLwPolyline(const ShapeSource& s);
// POLYLINE with its VERTEX followers (spline frame control points left out).
geometry::Shape DecodePolyline(const ShapeSource& s);
geometry::Shape DecodeSpline(const ShapeSource& s);
// SOLID and TRACE.
geometry::Shape DecodeSolid(const ShapeSource& s);
// 3DFACE, as a closed polyline of its four corners.
geometry::Shape DecodeFace(const ShapeSource& s);
// HATCH: boundary paths and pattern lines (hatch_decoder.cpp).
geometry::Shape DecodeHatch(const ShapeSource& s);
// TEXT; ATTRIB and ATTDEF, whose vertical justification is 74 instead of 73.
geometry::Shape DecodeText(const ShapeSource& s);
geometry::Shape DecodeAttribute(const ShapeSource& s);
geometry::Shape DecodeMText(const ShapeSource& s);
geometry::Shape DecodeImage(const ShapeSource& s);
geometry::Shape DecodeInsert(const ShapeSource& s);
// DIMENSION: the reference to its block, drawn as it stands.
geometry::Shape DecodeDimension(const ShapeSource& s);

}  // namespace korvelin::engine::drawing

/*
 * Copies the host's added texts and images field by field into the drawing tier's records, whose
 * builders turn them into tags.
 */
#include "engine/host/entity_tags.h"

namespace korvelin::engine {

// A field of the record that is not copied here keeps its initial value, so one added to
// AddedMText needs its line here too.
std::vector<dxf::NewTag> MTextTags(const AddedMText& mtext) {
  drawing::NewMText record;
  record.space = mtext.space;
  record.handle = mtext.handle;
  record.owner = mtext.owner;
  record.layer = mtext.layer;
  record.insertion = mtext.insertion;
  record.width = mtext.width;
  record.height = mtext.height;
  record.rotation = mtext.rotation;
  record.text = mtext.text;
  return drawing::MTextTags(record);
}

// The version number is not looked at here; it goes on to the builder unchanged.
std::vector<dxf::NewTag> ImageTags(const AddedImage& image, int versionNumber) {
  drawing::NewImage record;
  record.space = image.space;
  record.handle = image.handle;
  record.owner = image.owner;
  record.layer = image.layer;
  record.imageDef = image.imageDef;
  record.reactor = image.reactor;
  record.insertion = image.insertion;
  record.u = image.u;
  record.v = image.v;
  record.pixelsU = image.pixelsU;
  record.pixelsV = image.pixelsV;
  return drawing::ImageTags(record, versionNumber);
}

}  // namespace korvelin::engine

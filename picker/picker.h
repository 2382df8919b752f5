// Picker: the component's main public class. One call of Excute is one run over one drawing:
// attach to the running host, open the drawing, load the configuration, gather the frames on the
// frame layer, scan each configured frame (pick, sign, split), close the drawing and return the
// result document.
//
// Failures follow the error convention: an operation that fails records its description in
// ErrDescription, sets HasErr and returns nothing; only GetResult without a result, Excute when
// closing the drawing without saving fails, and a PickConfig lookup before Init throw to the
// caller. Apartment-threaded: a Picker and everything it creates are used on the thread that
// created it; events are raised synchronously on that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/com_object.h"
#include "core/point.h"
#include "picker/picker_interface.h"
#include "picker_state/picker_events.h"
#include "picker_state/picker_state.h"
#include "xml/document.h"

namespace korvelin::picker {

// The layer whose entities are the frame candidates, and the selection set that gathers them.
inline constexpr const char* kFrameLayer = "ZERVIK_FRAME_LAYER";
inline constexpr const char* kFrameSelectionSet = "ZERVIK_FRAME_SELECTIONSET";
// The host type name a frame candidate must have.
inline constexpr const char* kBlockReferenceType = "AcDbBlockReference";
// The file name of the default configuration, in the component's own directory.
inline constexpr const char* kDefaultConfigFileName = "PickConfig.xml";

class Picker : public ComObject, public PickerInterface {
 public:
  Picker();
  ~Picker() override;  // closes a drawing still open (host default for unsaved changes)
  Picker(const Picker&) = delete;
  Picker& operator=(const Picker&) = delete;

  // _Picker, in interface order.
  bool HasErr() const override;
  std::string ErrDescription() const override;
  // The result document, or nothing (nullopt) after a failure of steps 1 to 7. Throws only when
  // closing the drawing without saving fails.
  std::optional<xml::Document> Excute(const std::string& acadFile, const std::string& pickCfgFile,
                                      bool IsPick, bool IsSign, bool IsSplit,
                                      const std::string& SignXml) override;
  // The "Frame" element of one frame (created in the result document, not attached), or nothing
  // after a recorded failure.
  xml::Element ScanFrame(const std::shared_ptr<host::AcadEntity>& acadFrameEntity,
                         const xml::Element& xmlFrameEle,
                         const xml::Element& xmlDetailBarTemplateEle,
                         const xml::Element& xmlTitleBarEle, const xml::Element& xmlSignEle,
                         bool IsPick, bool IsSign, bool IsSplit) override;
  // The result document as XML text. Throws SystemError when there is none.
  std::string GetResult() const override;
  // Plots the window between the two points to the file and returns its "Split" element, or
  // nothing after a recorded failure. Only elements 0 and 1 of each point are read.
  xml::Element SplitFile(const std::vector<double>& SplitPoint1,
                         const std::vector<double>& SplitPoint2,
                         const std::string& fileName) override;

  // The connection point of the event interface.
  int Advise(std::shared_ptr<PickerEvents> sink) { return state_.events.Advise(std::move(sink)); }
  void Unadvise(int cookie) { state_.events.Unadvise(cookie); }

 private:
  void ScanFrames(bool IsPick, bool IsSign, bool IsSplit);
  // The configuration path of a run: the default file in the component's directory when
  // `pickCfgFile` holds nothing but spaces, else `pickCfgFile` unchanged.
  static std::string ConfigPath(const std::string& pickCfgFile);

  PickerState state_;
};

}  // namespace korvelin::picker

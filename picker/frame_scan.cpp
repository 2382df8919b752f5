// The frame scan: one frame's points, the passes its switches enable, and its "Frame" element.
#include "core/failure.h"
#include "extract/detail_bar.h"
#include "extract/title_bar.h"
#include "picker/frame_points.h"
#include "picker/picker.h"
#include "sign/sign_step.h"
#include "split/time_stamp.h"

namespace korvelin::picker {
namespace {

std::vector<double> AsArray(const Point& point) { return {point.x, point.y, point.z}; }

}  // namespace

xml::Element Picker::ScanFrame(const std::shared_ptr<host::AcadEntity>& acadFrameEntity,
                               const xml::Element& xmlFrameEle,
                               const xml::Element& xmlDetailBarTemplateEle,
                               const xml::Element& xmlTitleBarEle, const xml::Element& xmlSignEle,
                               bool IsPick, bool IsSign, bool IsSplit) {
  // Any failure no pass handles itself ends the scan with nothing; the active space is then left
  // as it is and nothing drawn or plotted is undone.
  try {
    xml::Document& resultDoc = state_.ResultDoc();
    xml::Element frame = resultDoc.CreateElement("Frame");
    // A frame configuration without "Size" gets an empty "Type".
    frame.SetAttribute("Type", xmlFrameEle.GetAttribute("Size").value_or(""));

    if (!acadFrameEntity) {
      throw SystemError(SystemError::Kind::kObjectRequired, "the frame entity is nothing");
    }
    const auto blockReference =
        std::dynamic_pointer_cast<host::AcadBlockReference>(acadFrameEntity);
    if (!blockReference) {
      throw SystemError(
          SystemError::Kind::kTypeMismatch,
          "the frame entity is a \"" + acadFrameEntity->ObjectName() + "\", not a block reference");
    }
    const FramePoints points =
        ComputeFramePoints(blockReference->InsertionPoint(), xmlFrameEle, xmlTitleBarEle);

    xml::Element pick = resultDoc.CreateElement("Pick");

    host::AcadDocument& drawing = state_.Doc();
    const int savedActiveSpace = drawing.ActiveSpace();
    drawing.SetActiveSpace(host::kModelSpace);

    if (IsPick) {
      extract::PickTitleBar(state_, xmlTitleBarEle, points.cornerPoint, pick);
      extract::PickDetailBars(state_, xmlFrameEle, xmlDetailBarTemplateEle, points.cornerPoint,
                              pick);
    }
    frame.Append(pick);

    if (IsSign)
      sign::SignFrame(state_, xmlTitleBarEle, xmlSignEle, points.cornerPoint, pick, IsPick);

    // Restored before the split, which plots in the space the drawing had before the frame.
    if (drawing.ActiveSpace() != savedActiveSpace) drawing.SetActiveSpace(savedActiveSpace);

    if (IsSplit) {
      const std::string fileName = drawing.FullName() + "_" + split::GetTimeStamp() + ".dwf";
      state_.events.OnBeginSplit(fileName);
      PickerInterface& self = *this;
      state_.AppendPassResult(frame, self.SplitFile(AsArray(points.topLeftPoint),
                                                    AsArray(points.bottomRightPoint), fileName));
      state_.events.OnEndSplit();
    }
    return frame;
  } catch (...) {
    state_.RecordCurrentFailure();
    return xml::Element();
  }
}

}  // namespace korvelin::picker

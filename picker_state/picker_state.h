// The state a Picker carries between and during runs, shared by the operations of the frame scan
// (extraction, signing, splitting), and the error convention they all follow.
//
// Recording a failure stores its description in ErrDescription and sets HasErr; it never clears
// anything. Only the start of a run clears the error state. Single-threaded: one Picker, one
// thread.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "config/pick_config.h"
#include "host/acad_objects.h"
#include "picker_state/config_memo.h"
#include "picker_state/event_source.h"
#include "picker_state/window_text_source.h"
#include "xml/document.h"

namespace korvelin::picker {

struct PickerState {
  std::shared_ptr<host::AcadApplication> acadApp;
  std::shared_ptr<host::AcadDocument> acadDoc;
  std::shared_ptr<config::PickConfig> pickCfg;
  std::optional<xml::Document> xmlResultDoc;
  xml::Element xmlResultEle;
  std::optional<xml::Document> xmlSignDoc;
  xml::Element xmlSignEle;
  bool HasErr = false;
  std::string ErrDescription;

  EventSource events;
  // The run's configuration as its frames have read it so far (config_memo.h).
  ConfigMemo configMemo;
  // Asked first by every window reading (extract/window_text.h); nothing, except while a frame
  // whose windows were read ahead is scanned.
  WindowTextSource* windowTexts = nullptr;

  // Records a failure by the error convention.
  void RecordFailure(const std::string& description);
  void RecordFailure(const std::exception& failure) { RecordFailure(failure.what()); }
  // Records the exception being handled; call only inside a catch block.
  void RecordCurrentFailure();

  // The open drawing; throws SystemError(kObjectRequired) when no drawing is open.
  host::AcadDocument& Doc() const;
  // The result document; throws SystemError(kObjectRequired) when there is none.
  xml::Document& ResultDoc();
  // The sign document; throws SystemError(kObjectRequired) when there is none.
  xml::Document& SignDoc();

  // Appends what a pass returned to `parent`. A pass that failed returns nothing after recording
  // why; appending nothing then fails as it must, and the refused append's description, which
  // replaces the recorded one, also carries it, so the cause is not lost.
  void AppendPassResult(xml::Element& parent, const xml::Element& child);
};

}  // namespace korvelin::picker

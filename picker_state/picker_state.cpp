/*
 * Turns failures into a recorded description and flag, and guards access to the drawing and the
 * two documents by throwing when one is absent.
 */
#include "picker_state/picker_state.h"

#include "core/failure.h"

namespace korvelin::picker {

void PickerState::RecordFailure(const std::string& description) {
  HasErr = true;
  ErrDescription = description;
}

void PickerState::RecordCurrentFailure() {
  try {
    // Rethrows the exception being handled to learn its type; with none being handled, this would
    // end in std::terminate.
    throw;
  } catch (const std::exception& e) {
    RecordFailure(e);
  } catch (...) {
    RecordFailure("Unknown failure");
  }
}

host::AcadDocument& PickerState::Doc() const {
  if (!acadDoc) throw SystemError(SystemError::Kind::kObjectRequired, "no drawing is open");
  return *acadDoc;
}

xml::Document& PickerState::ResultDoc() {
  if (!xmlResultDoc) throw SystemError(SystemError::Kind::kObjectRequired, "no result document");
  return *xmlResultDoc;
}

void PickerState::AppendPassResult(xml::Element& parent, const xml::Element& child) {
  if (child) {
    parent.Append(child);
    return;
  }
  // The description counts only while HasErr is set; otherwise the cause stays empty and a refusal
  // passes on unchanged.
  const std::string cause = HasErr ? ErrDescription : std::string();
  try {
    parent.Append(child);
  } catch (const xml::XmlError& refused) {
    if (cause.empty()) throw;
    throw xml::XmlError(std::string(refused.what()) + " (after: " + cause + ")");
  }
}

xml::Document& PickerState::SignDoc() {
  if (!xmlSignDoc) throw SystemError(SystemError::Kind::kObjectRequired, "no sign document");
  return *xmlSignDoc;
}

}  // namespace korvelin::picker

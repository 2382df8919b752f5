/*
 * Finds, adds and fills named selection sets in the open drawing's collection. SelectByLayer gets
 * its set through EnsureSelectionSet, which scans the collection before adding, and then clears
 * and refills it. In these two a failure is recorded on the PickerState instead of reaching the
 * caller, who has to check the returned pointer.
 */
#include "picker_state/selection_sets.h"

#include "core/number.h"

namespace korvelin::picker {

std::shared_ptr<host::AcadSelectionSet> EnsureSelectionSet(PickerState& state,
                                                           const std::string& name) {
  try {
    const auto sets = state.Doc().SelectionSets();
    if (sets->Count() == 0) return sets->Add(name);
    // Positions are 16-bit, as in the host's collection interface.
    const std::int16_t count = ToInt16Counter(sets->Count());
    // Positions start at 0, and the first set with an equal name ends the scan.
    for (std::int16_t i = 0; i < count; ++i) {
      auto set = sets->Item(i);
      if (set->Name() == name) return set;
    }
    return sets->Add(name);
  } catch (...) {
    state.RecordCurrentFailure();
    return nullptr;
  }
}

std::shared_ptr<host::AcadSelectionSet> GetSelectionSet(PickerState& state,
                                                        const std::string& name) {
  return state.Doc().SelectionSets()->Item(name);
}

std::shared_ptr<host::AcadSelectionSet> SelectByLayer(PickerState& state,
                                                      const std::string& setName,
                                                      const std::optional<Point>& point1,
                                                      const std::optional<Point>& point2,
                                                      const std::string& layerName) {
  std::shared_ptr<host::AcadSelectionSet> set;
  try {
    set = EnsureSelectionSet(state, setName);
    const host::SelectionFilter filter{{host::kFilterLayer}, {layerName}};
    // EnsureSelectionSet has already recorded why there is no set; this throw lands in the catch
    // below and is recorded as well.
    if (!set)
      throw SystemError(SystemError::Kind::kObjectRequired,
                        "selection set \"" + setName + "\" is not available");
    // A reused set may still hold an earlier selection, so it is emptied before the new one is
    // made.
    set->Clear();
    // The points count only as a pair: with one of them missing, the other is ignored too.
    if (!point1 || !point2) {
      set->Select(host::kSelectAll, std::nullopt, std::nullopt, filter);
    } else {
      set->Select(host::kSelectAll, point1, point2, filter);
    }
  } catch (...) {
    state.RecordCurrentFailure();
  }
  // Null when no set was obtained. A non-null set does not prove that the selection succeeded,
  // since Clear or Select may have thrown after `set` was assigned.
  return set;
}

}  // namespace korvelin::picker

// Detail-bar rows: each block of the parts list read row by row, bottom up, into "Item" elements,
// one window reading (GetTextInWindow) per cell. A block ends at the first row whose mandatory
// cell is empty. Not a table recogniser: the rows and columns are where the template says.
// Single-threaded, like the picker state it works on.
#pragma once

#include "core/point.h"
#include "picker_state/picker_state.h"
#include "xml/document.h"

namespace korvelin::extract {

// The most cells one block may have, counted as rows times columns (a row without columns counts
// as one cell), so that a template of many columns is bounded as tightly as one of few. A block
// whose rows never end (no mandatory column, no columns, a mandatory cell that is never empty or
// whose reading fails in every row) fails when a further complete row would pass 20,000 cells; a
// block of exactly 20,000 cells ends normally.
inline constexpr int kMaxDetailCells = 20000;

// Appends the complete rows of one block to `xmlDetailPropEle`. Carries out each step on its own
// and skips a failing one without recording it (EnsureSelectionSet, under the window reading,
// still records its own). Its only failure: passing kMaxDetailCells throws
// SystemError(kLimitReached), with the rows read so far left appended.
void PickDetailBar(picker::PickerState& state, xml::Element& xmlDetailPropEle,
                   const xml::Element& xmlDetailBarTemplateEle, const Point& location,
                   const Point& cornerPoint);

// The detail-bar step of a frame scan: builds "DetailProp", reads every block of the frame's
// "DetailBarLocation", raises OnBeginPickDetail, OnPickDetail per block and OnEndPickDetail, and
// appends "DetailProp" to `pick`. Its failures (no "DetailBarLocation", a value that is not a
// number, an x without its y, the cell limit) throw to the frame scan, which then yields nothing
// for the frame; the blocks read before stay in the unattached "DetailProp".
void PickDetailBars(picker::PickerState& state, const xml::Element& xmlFrameEle,
                    const xml::Element& xmlDetailBarTemplateEle, const Point& cornerPoint,
                    xml::Element& pick);

}  // namespace korvelin::extract

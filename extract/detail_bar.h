// Detail-bar rows: each block of the parts list read row by row, bottom up, into "Item" elements.
#pragma once

#include "core/point.h"
#include "picker/picker_state.h"
#include "xml/document.h"

namespace korvelin::extract {

// The most rows one block may have. A block whose rows never end (no mandatory column, no
// columns, a cell reading that fails in every row) stops here with a failure.
inline constexpr int kMaxDetailRows = 10000;

// Appends the complete rows of one block to `xmlDetailPropEle`. Carries out each step on its own
// and skips a failing one without recording it. Reaching kMaxDetailRows throws SystemError
// (kLimitReached) to the caller after the rows read so far were appended.
void PickDetailBar(picker::PickerState& state, xml::Element& xmlDetailPropEle,
                   const xml::Element& xmlDetailBarTemplateEle, const Point& location,
                   const Point& cornerPoint);

// The detail-bar step of a frame scan: builds "DetailProp", reads every block of the frame's
// "DetailBarLocation", raises OnBeginPickDetail, OnPickDetail per block and OnEndPickDetail, and
// appends "DetailProp" to `pick`. Its failures throw to the frame scan.
void PickDetailBars(picker::PickerState& state, const xml::Element& xmlFrameEle,
                    const xml::Element& xmlDetailBarTemplateEle, const Point& cornerPoint,
                    xml::Element& pick);

}  // namespace korvelin::extract

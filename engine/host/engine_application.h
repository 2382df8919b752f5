// The embedded host: an AcadApplication that opens DXF drawings through the engine's drawing
// model instead of a running CAD program.
//
// Documents().Open reads a drawing (a failure is a HostError with the drawing tier's
// description, which names the file and the place); Close(true) saves it atomically through the
// lossless writer, Close(false) or an omitted argument discards the changes, since there is
// nobody to ask. After a close every object obtained from that document throws HostError. The
// active document, which ZoomExtents works on, is the one opened last that is still open.
// This is not a general CAD program: it carries the operations of the host interface only.
// Single-threaded: every call comes from the thread that created the application.
#pragma once

#include <memory>
#include <vector>

#include "host/acad_objects.h"

namespace korvelin::engine {

class DocumentState;

class EngineApplication : public host::AcadApplication,
                          public std::enable_shared_from_this<EngineApplication> {
 public:
  static std::shared_ptr<EngineApplication> Create();

  std::shared_ptr<host::AcadDocuments> Documents() override;
  // Fits the model space's extents into the VPORT *Active view of the active drawing (center and
  // height); selection does not depend on the view. Throws HostError when no drawing is open.
  void ZoomExtents() override;

  // The documents opened and not yet closed, oldest first (for the documents collection).
  std::vector<std::shared_ptr<DocumentState>>& OpenDocuments() { return open_; }

  // For a process that ends with its run: a closed drawing's memory stays with the application
  // instead of being freed entry by entry at the close, for the end of the process to reclaim at
  // once. Its file is unmapped only then, though a large file's mapped pages are dropped from the
  // close on, beside whatever the run still does; its lock is released at the close all the same.
  void LeaveClosedDrawingsToProcessEnd() { leaveClosedToProcessEnd_ = true; }
  // Called by a closing document with the memory it releases.
  void Closed(std::shared_ptr<void> released);

 private:
  EngineApplication() = default;
  std::vector<std::shared_ptr<DocumentState>> open_;
  bool leaveClosedToProcessEnd_ = false;
  std::vector<std::shared_ptr<void>> closed_;
};

}  // namespace korvelin::engine

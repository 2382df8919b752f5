// The base of the component's creatable classes (Picker, PickConfig), so that the class factory
// can hand out either through one type and the dispatch layer can tell them apart.
//
// It carries no state and no reference counting of its own: objects are held by shared_ptr. It is
// not an automation interface; the member tables and Invoke of the dispatch layer are.
// Single-threaded, like the classes deriving from it.
#pragma once

namespace korvelin {

class ComObject {
 public:
  virtual ~ComObject() = default;

 protected:
  ComObject() = default;
  ComObject(const ComObject&) = default;
  ComObject& operator=(const ComObject&) = default;
};

}  // namespace korvelin

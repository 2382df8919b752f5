// The default interface of Picker, in interface order: what a client, the dispatch layer and the
// frame loop itself call. Calls that the component makes "through its own public interface"
// (the frame loop's ScanFrame, the frame scan's SplitFile) go through this class, so that a front
// end wrapping a Picker sees them as any client call.
//
// An abstract interface only; Picker implements it. Apartment-threaded like Picker.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/acad_objects.h"
#include "xml/document.h"

namespace korvelin::picker {

class PickerInterface {
 public:
  virtual ~PickerInterface() = default;

  virtual bool HasErr() const = 0;
  virtual std::string ErrDescription() const = 0;
  virtual std::optional<xml::Document> Excute(const std::string& acadFile,
                                              const std::string& pickCfgFile, bool IsPick,
                                              bool IsSign, bool IsSplit,
                                              const std::string& SignXml) = 0;
  virtual xml::Element ScanFrame(const std::shared_ptr<host::AcadEntity>& acadFrameEntity,
                                 const xml::Element& xmlFrameEle,
                                 const xml::Element& xmlDetailBarTemplateEle,
                                 const xml::Element& xmlTitleBarEle, const xml::Element& xmlSignEle,
                                 bool IsPick, bool IsSign, bool IsSplit) = 0;
  virtual std::string GetResult() const = 0;
  virtual xml::Element SplitFile(const std::vector<double>& SplitPoint1,
                                 const std::vector<double>& SplitPoint2,
                                 const std::string& fileName) = 0;

 protected:
  PickerInterface() = default;
  PickerInterface(const PickerInterface&) = default;
  PickerInterface& operator=(const PickerInterface&) = default;
};

}  // namespace korvelin::picker

// The failures of the component's automation surface (class factory, dispatch, connection
// points), each with the result code an automation server returns for it.
//
// Thrown to the client of the dispatch layer and the class factory; the component's own error
// state never holds one. Thread-compatible.
#pragma once

#include <cstdint>
#include <string>

#include "core/failure.h"

namespace korvelin::automation {

using HResult = std::uint32_t;

inline constexpr HResult kClassNotRegistered = 0x80040154;  // REGDB_E_CLASSNOTREG
inline constexpr HResult kMemberNotFound = 0x80020003;      // DISP_E_MEMBERNOTFOUND
inline constexpr HResult kUnknownName = 0x80020006;         // DISP_E_UNKNOWNNAME
inline constexpr HResult kBadParamCount = 0x8002000E;       // DISP_E_BADPARAMCOUNT
inline constexpr HResult kTypeMismatch = 0x80020005;        // DISP_E_TYPEMISMATCH
inline constexpr HResult kNoInterface = 0x80004002;         // E_NOINTERFACE

class ComError : public Failure {
 public:
  ComError(HResult code, const std::string& description) : Failure(description), code_(code) {}
  HResult code() const { return code_; }

 private:
  HResult code_;
};

}  // namespace korvelin::automation

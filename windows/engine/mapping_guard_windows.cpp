// The Windows implementation of mapping_guard.h. This build reads drawings whole and maps none
// (file_bytes_windows.cpp), so no byte is ever in a guarded mapping.
#include "engine/dxf/mapping_guard.h"

namespace korvelin::engine::dxf {

bool GuardMapping(const void*, std::size_t) { return false; }
void UnguardMapping(const void*) {}
bool AnyMappingCutShort() { return false; }
bool IsCutShort(const void*, std::size_t) { return false; }
bool IsGuarded(const void*, std::size_t) { return false; }

}  // namespace korvelin::engine::dxf

#include "split/time_stamp.h"
namespace korvelin::split {
float RandomSequence::Next() { return 0.0f; }
std::string FormatTimeStamp(const platform::LocalDateTime&, float) { return {}; }
std::string GetTimeStamp() { return {}; }
}  // namespace korvelin::split

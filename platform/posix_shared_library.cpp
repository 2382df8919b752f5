/*
 * Opens a library by name on construction and looks up its functions, keeping the text of the
 * first failure.
 */
#include <dlfcn.h>

#include "platform/shared_library.h"

namespace korvelin::platform {

SharedLibrary::SharedLibrary(const char* name)
    : name_(name), handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    failure_ = "cannot load " + name_ + ": " + (why ? why : "");
  }
}

void* SharedLibrary::Symbol(const char* symbol) {
  // In glibc a null handle makes dlsym search the whole program, so the lookup stops here and the
  // load failure stays recorded.
  if (handle_ == nullptr) return nullptr;
  void* found = ::dlsym(handle_, symbol);
  if (found == nullptr && failure_.empty()) failure_ = name_ + " has no " + symbol;
  return found;
}

}  // namespace korvelin::platform

// The definitions of the type library's identifiers (LIBID_, IID_, DIID_, CLSID_) that the
// generated header declares.
#include <windows.h>

#include <msxml2.h>

#include <initguid.h>

#include "korvelin.h"

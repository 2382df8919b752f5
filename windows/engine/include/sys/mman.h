// Memory-advice calls of the engine in the Windows build. Advice only, so it does nothing here;
// the engine maps no files in this build (file_bytes_windows.cpp reads them).
#pragma once

#include <cstddef>

#define MADV_HUGEPAGE 14

inline int madvise(void*, std::size_t, int) { return 0; }

// The POSIX file calls of the engine's and the platform's sources, over the C runtime and Win32
// in the Windows build. Included before every source of those tiers there (the build forces it),
// so that the sources stay the same as in the other builds.
//
// Paths arrive as std::filesystem::path::c_str(), which is wide on Windows: the calls below take
// wide paths. Files open in binary mode. Flags without a meaning here (O_CLOEXEC, O_NOCTTY,
// O_NONBLOCK, O_NOFOLLOW) are 0: handles are not inherited by default, and nothing opens FIFOs or
// terminals on Windows. A rename replaces an existing target, as rename(2) does.
#pragma once

#ifdef __cplusplus

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef F_GETFL
#define F_GETFL 3
#define F_SETFL 4
#endif
#ifndef S_IFSOCK
#define S_IFSOCK 0xC000
#endif
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)
#endif

extern "C" __declspec(dllimport) int __stdcall MoveFileExW(const wchar_t*, const wchar_t*,
                                                           unsigned long);
extern "C" __declspec(dllimport) unsigned long __stdcall GetLastError();

inline int open(const wchar_t* path, int flags, int mode = 0) {
  return ::_wopen(path, flags | _O_BINARY, mode);
}

// Only the file status flags are asked for and set (O_NONBLOCK, which is 0 here).
inline int fcntl(int fd, int, int = 0) { return fd >= 0 ? 0 : (errno = EBADF, -1); }

inline char* strerror_r(int error, char* buffer, std::size_t size) {
  ::strerror_s(buffer, size, error);
  return buffer;
}

inline int stat(const wchar_t* path, struct stat* info) { return ::wstat(path, info); }
inline int unlink(const wchar_t* path) { return ::_wunlink(path); }

inline int rename(const wchar_t* from, const wchar_t* to) {
  constexpr unsigned long kReplaceExisting = 0x1, kWriteThrough = 0x8;
  if (::MoveFileExW(from, to, kReplaceExisting | kWriteThrough) != 0) return 0;
  errno = ::GetLastError() == 5 ? EACCES : ENOENT;
  return -1;
}

#ifndef _PC_NAME_MAX
#define _PC_NAME_MAX 4
#endif
// The longest name in a folder: 255 UTF-16 units on the file systems Windows writes to.
inline long pathconf(const wchar_t*, int name) { return name == _PC_NAME_MAX ? 255 : -1; }

inline std::tm* localtime_r(const std::time_t* time, std::tm* local) {
  return ::localtime_s(local, time) == 0 ? local : nullptr;
}

inline std::tm* gmtime_r(const std::time_t* time, std::tm* utc) {
  return ::gmtime_s(utc, time) == 0 ? utc : nullptr;
}

inline ssize_t pread(int fd, void* buffer, std::size_t size, long long offset) {
  const long long at = ::_telli64(fd);
  if (at < 0 || ::_lseeki64(fd, offset, SEEK_SET) != offset) return -1;
  const int got = ::_read(fd, buffer, static_cast<unsigned>(size));
  ::_lseeki64(fd, at, SEEK_SET);
  return got;
}

inline ssize_t pwrite(int fd, const void* buffer, std::size_t size, long long offset) {
  const long long at = ::_telli64(fd);
  if (at < 0 || ::_lseeki64(fd, offset, SEEK_SET) != offset) return -1;
  const int put = ::_write(fd, buffer, static_cast<unsigned>(size));
  ::_lseeki64(fd, at, SEEK_SET);
  return put;
}

#endif

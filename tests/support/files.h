// Whole-file reads and writes, line splitting, private folders, command output and a file cut
// short by another process, for the tests that run the command line or check saved files with an
// independent reader.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace korvelin::testing {

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The standard output of a shell command, line by line.
inline std::vector<std::string> CommandLines(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string text;
  if (pipe) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
  }
  return SplitLines(text);
}

// A new folder of its own under the system's temporary directory, named `prefix` and six random
// characters. Throws std::filesystem::filesystem_error when none can be made.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    const std::error_code reason(errno, std::generic_category());
    throw std::filesystem::filesystem_error("cannot make a temporary folder", pattern, reason);
  }
  return pattern;
}

// How a program run by RunInFolder ended and what it wrote.
struct FolderRun {
  int exitStatus = -1;  // -1 when it did not exit (a signal ended it)
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` (shell words) in `folder`, its standard output and error going
// to stdout.txt and stderr.txt there.
inline FolderRun RunInFolder(const std::filesystem::path& folder, const std::string& program,
                             const std::string& arguments) {
  const std::string command = "cd '" + folder.string() + "' && '" + program + "' " + arguments +
                              " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  FolderRun run;
  run.out = ReadBytes(folder / "stdout.txt");
  run.err = ReadBytes(folder / "stderr.txt");
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Truncates `path` to `size` bytes from a process of its own, as another program would. False
// when that process could not be made or did not truncate the file.
inline bool TruncateFromAnotherProcess(const std::filesystem::path& path, off_t size) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) _exit(::truncate(path.c_str(), size) == 0 ? 0 : 1);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace korvelin::testing

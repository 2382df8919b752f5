// Shared set-up of the end-to-end tests: a fresh folder per test holding a copy of the bundled
// example, runs of the korvelin binary in that folder, runs of the ezdxf checks under Debian's
// Python, and whole-file reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/strict_xml.h"

namespace korvelin::e2e {

using testing::CommandLines;
using testing::ReadBytes;
using testing::SplitLines;
using testing::WriteBytes;

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

class ExampleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::MakeTempFolder("korvelin-e2e");
    for (const char* name : {"example.dxf", "signature.png", "PickConfig.xml", "signs.xml"}) {
      std::filesystem::copy_file(std::filesystem::path(KORVELIN_EXAMPLES) / name, folder_ / name);
    }
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Runs korvelin with `arguments` (shell words) in the test's folder; returns the exit status
  // and keeps what it wrote to standard error. Every XML text it wrote is read strictly.
  int Korvelin(const std::string& arguments) {
    const auto run = testing::RunInFolder(folder_, KORVELIN_BINARY, arguments);
    stderr_ = run.err;
    testing::ExpectRunOutputsStrictXml(folder_, arguments, run.exitStatus, run.out, stderr_);
    return run.exitStatus;
  }

  // The lines a Python script prints when run by Debian's Python with `arguments`.
  static std::vector<std::string> Python(const std::string& script, const std::string& arguments) {
    return CommandLines("/usr/bin/python3 " + script + " " + arguments + " 2>&1");
  }

  // The files in the test's folder whose name ends with `extension`, sorted.
  std::vector<std::filesystem::path> FilesEndingWith(const std::string& extension) const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name.size() >= extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::filesystem::path folder_;
  std::string stderr_;
};

}  // namespace korvelin::e2e

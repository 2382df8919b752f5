// Shared set-up of the host adapter tests: a fresh copy of the generated drawings in a folder of
// its own per test, an open document on one of them, and the saved-file check run through
// Debian's ezdxf.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/engine_application.h"
#include "host/acad_objects.h"
#include "tests/support/files.h"

namespace korvelin::engine::testing {

using korvelin::testing::ReadBytes;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workingDirectory_ = std::filesystem::current_path();
    folder_ = korvelin::testing::MakeTempFolder("korvelin-host");
    for (const char* name : {"basics.dxf", "r12.dxf", "picture.png", "broken.png"}) {
      std::filesystem::copy_file(std::filesystem::path(KORVELIN_HOST_FIXTURES) / name,
                                 folder_ / name);
    }
    application_ = EngineApplication::Create();
  }
  void TearDown() override {
    std::filesystem::current_path(workingDirectory_);  // some tests move into their folder
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::shared_ptr<host::AcadDocument> Open(const std::string& name = "basics.dxf") {
    return application_->Documents()->Open((folder_ / name).string());
  }

  // The object names of a selection set's members, in member order.
  static std::vector<std::string> Names(const host::AcadSelectionSet& set) {
    std::vector<std::string> names;
    for (int i = 0; i < set.Count(); ++i) names.push_back(set.Item(i)->ObjectName());
    return names;
  }

  // The lines check_saved.py prints for `file`.
  static std::vector<std::string> CheckSaved(const std::filesystem::path& file) {
    return korvelin::testing::CommandLines(std::string("/usr/bin/python3 ") + KORVELIN_CHECK_SAVED +
                                           " '" + file.string() + "'");
  }

  std::filesystem::path workingDirectory_;
  std::filesystem::path folder_;
  std::shared_ptr<EngineApplication> application_;
};

inline host::SelectionFilter LayerFilter(const std::string& layer) {
  return host::SelectionFilter{{host::kFilterLayer}, {layer}};
}

}  // namespace korvelin::engine::testing

#pragma once
// A program run on the simulated host: a fresh temporary bundle with the
// generated resources, the program's start-up, and a clean end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/GlobalModule.h"
#include "core/Resources.h"
#include "platform/framework/Application.h"
#include "platform/host/sim/SimHost.h"
#include "tests/PrefFileFormat.h"

namespace qb::test {

// from, from + step, ... up to and including `to` (step may be negative).
inline std::vector<int> Range(int from, int to, int step) {
  std::vector<int> v;
  for (int x = from; step > 0 ? x <= to : x >= to; x += step) v.push_back(x);
  return v;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = sim.MakeTempBundle();
    sim.AddOwnProcess(kOwnPid);
    sim.Install();
    Runtime::SetUnhandledExceptionHandler([this](const std::exception& e) { errors.push_back(e.what()); });
  }

  void TearDown() override {
    _Finalize();
    Runtime::Shutdown();
    Runtime::SetUnhandledExceptionHandler(nullptr);
    GlobalModule::Reset();
    ForgetResources();
    EXPECT_TRUE(errors.empty()) << "unhandled: " << errors.front();
  }

  // Start-up as the process entry runs it, up to the event loop.
  void Start() { _Main(); }

  std::filesystem::path MacOSDir() const { return std::filesystem::path(exe_).parent_path(); }
  std::filesystem::path PrefPath() const { return MacOSDir() / "ProcessPref"; }

  void WritePrefBytes(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(PrefPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<uint8_t> ReadPrefBytes() const {
    std::ifstream in(PrefPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static constexpr int kOwnPid = 4242;
  SimHost sim;
  std::vector<std::string> errors;

 private:
  std::string exe_;
};

}  // namespace qb::test

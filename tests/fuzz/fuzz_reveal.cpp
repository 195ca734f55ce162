// Hostile file names for "Reveal in Finder": the script the palette builds
// either does not compile (and nothing runs) or reveals exactly that file.
//
// Input: a flag byte (bit 0: the item is a folder on disk), then the names
// from the folder of the run outward-in, separated by '/'.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "palette/ProcessWin.h"
#include "platform/framework/FolderItem.h"
#include "platform/host/sim/SimHost.h"

namespace {

namespace fs = std::filesystem;

struct Root {
  fs::path dir;
  Root() {
    dir = fs::temp_directory_path() / ("quillbar-fuzz-reveal-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);  // left by a crashed run that had the same pid
    fs::create_directories(dir);
  }
  ~Root() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const fs::path& RootDir() {
  static Root root;
  return root.dir;
}

std::vector<std::string> Names(const uint8_t* data, size_t size) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '/') {
      names.emplace_back();
    } else if (c != '\0') {  // a name never holds one
      names.back() += c;
    }
  }
  std::erase_if(names, [](const std::string& n) { return n.empty(); });
  return names;
}

[[noreturn]] void Fail(const char* why, const std::string& expected, const std::string& got) {
  std::fprintf(stderr, "%s\n  file:     %s\n  revealed: %s\n", why, expected.c_str(), got.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool folder = data[0] & 1;
  const std::vector<std::string> names = Names(data + 1, size - 1);
  if (names.empty() || names.size() > 8) return 0;

  fs::path path = RootDir();
  bool dotted = false, plain = true;
  for (const std::string& n : names) {
    path /= n;
    dotted = dotted || n == "." || n == "..";
    plain = plain && n.find_first_of("\r\n") == std::string::npos;
  }
  // Only below the run's own folder, never up out of it.
  std::error_code ec;
  if (folder && !dotted) fs::create_directories(path, ec);

  qb::SimHost sim;
  sim.Install();
  auto palette = std::make_shared<qb::ProcessWin>();
  palette->AppleScriptRevealInFinderMethod(qb::New<qb::FolderItem>(path));

  const std::string expected = path.string();
  const auto& ran = sim.Scripts();
  if (ran.size() > 1) Fail("more than one script ran", expected, std::to_string(ran.size()));
  if (ran.empty()) {
    // Only a name the script's strings cannot hold, or one that names no
    // item of its own, may stop the reveal.
    if (plain && !dotted) Fail("an ordinary name was not revealed", expected, "(nothing)");
  } else {
    if (ran[0].kind != qb::ScriptCommand::Kind::Reveal) Fail("not a reveal", expected, ran[0].path);
    if (ran[0].path != expected) Fail("another item revealed", expected, ran[0].path);
  }

  if (folder && !dotted) fs::remove_all(RootDir() / names.front(), ec);
  return 0;
}

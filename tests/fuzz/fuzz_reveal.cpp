// Hostile file names for "Reveal in Finder": the script the palette builds
// reveals exactly that file, and the URI the desktop hands the file manager
// decodes to that file's bytes.
//
// Input: a flag byte (bit 0: the item is a folder on disk), then the names
// from the folder of the run outward-in, separated by '/'.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "palette/ProcessWin.h"
#include "platform/framework/FolderItem.h"
#include "platform/host/desktop/rules/HostRules.h"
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A file URI read back by RFC 3986 alone: "file://", then a path of
// unreserved characters, sub-delimiters, ':', '@', '/' and %XX escapes.
// False for anything else; `path` gets the decoded bytes.
bool DecodeFileUri(const std::string& uri, std::string& path) {
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0) return false;
  path.clear();
  for (size_t i = scheme.size(); i < uri.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(uri[i]);
    if (c == '%') {
      if (i + 2 >= uri.size()) return false;
      const int hi = HexDigit(uri[i + 1]), lo = HexDigit(uri[i + 2]);
      if (hi < 0 || lo < 0) return false;
      path += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               (c != 0 && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr)) {
      path += static_cast<char>(c);
    } else {
      return false;
    }
  }
  return !path.empty() && path[0] == '/';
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
  bool dotted = false;
  for (const std::string& n : names) {
    path /= n;
    dotted = dotted || n == "." || n == "..";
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
    // Only a name that names no item of its own may stop the reveal.
    if (!dotted) Fail("a name was not revealed", expected, "(nothing)");
  } else {
    if (ran[0].kind != qb::ScriptCommand::Kind::Reveal) Fail("not a reveal", expected, ran[0].path);
    if (ran[0].path != expected) Fail("another item revealed", expected, ran[0].path);
    // What the desktop sends the file manager for it.
    const std::string uri = qb::rules::FileUri(ran[0].path);
    std::string decoded;
    if (!DecodeFileUri(uri, decoded)) Fail("not a valid file URI", expected, uri);
    if (decoded != expected) Fail("the URI names another file", expected, uri);
  }

  if (folder && !dotted) fs::remove_all(RootDir() / names.front(), ec);
  return 0;
}

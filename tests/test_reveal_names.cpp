// Hostile file names in the Finder script: each reveals exactly its own item,
// or, when a script string cannot hold the name, nothing runs at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "palette/ProcessWin.h"
#include "platform/framework/FolderItem.h"
#include "platform/host/sim/SimHost.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

TEST(RevealNames, AColonInANameStaysInThatName) {
  // The classic paths join names with ':', so a ':' of a name shows as '/'.
  EXPECT_EQ(New<FolderItem>(fs::path("/Volumes/Disk: One/a:b.txt"))->AbsolutePath(),
            "Volumes:Disk/ One:a/b.txt");
}

TEST(RevealNames, EachNameRevealsItsOwnItemOrNothing) {
  SimHost sim;
  sim.Install();
  auto palette = std::make_shared<ProcessWin>();
  struct Row {
    std::string name;
    bool revealed;
  };
  // ":" alone is the smallest input the fuzzer found: it revealed the folder
  // the file is in, and "a:b" revealed "a/b".
  const Row rows[] = {
      {":", true},
      {"a:b", true},
      {"::", true},
      {"say \"hi\" \\ bye", true},
      {"\\", true},
      {"a\" of folder \"etc", true},
      {"\xE6\x96\x87\xE6\xA1\xA3 \xF0\x9F\x93\x81", true},
      {"two\rlines", false},
      {"two\nlines", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path item = fs::path("/Volumes/Disk") / r.name;
    const size_t ran = sim.Scripts().size();
    palette->AppleScriptRevealInFinderMethod(New<FolderItem>(item));
    if (!r.revealed) {
      EXPECT_EQ(sim.Scripts().size(), ran);
      continue;
    }
    ASSERT_EQ(sim.Scripts().size(), ran + 1);
    EXPECT_EQ(sim.Scripts().back().kind, ScriptCommand::Kind::Reveal);
    EXPECT_EQ(sim.Scripts().back().path, item.string());
  }
}

}  // namespace
}  // namespace qb::test

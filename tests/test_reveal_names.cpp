// Hostile file names in the Finder script: each reveals exactly its own item.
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

TEST(RevealNames, EachNameRevealsItsOwnItem) {
  SimHost sim;
  sim.Install();
  auto palette = std::make_shared<ProcessWin>();
  // ":" alone is the smallest input the fuzzer found: it revealed the folder
  // the file is in, and "a:b" revealed "a/b".
  const std::string names[] = {
      ":",
      "a:b",
      "::",
      "say \"hi\" \\ bye",
      "\\",
      "a\" of folder \"etc",
      "\xE6\x96\x87\xE6\xA1\xA3 \xF0\x9F\x93\x81",
      "two\rlines",
      "two\nlines",
      "\r\n",
      "a\" of folder \"etc\rend tell \r",
      "folder\r/two\nlines",
      "caf\xE9",
      "x (deleted)",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path item = fs::path("/Volumes/Disk") / name;
    const size_t ran = sim.Scripts().size();
    palette->AppleScriptRevealInFinderMethod(New<FolderItem>(item));
    ASSERT_EQ(sim.Scripts().size(), ran + 1);
    EXPECT_EQ(sim.Scripts().back().kind, ScriptCommand::Kind::Reveal);
    EXPECT_EQ(sim.Scripts().back().path, item.string());
  }
}

}  // namespace
}  // namespace qb::test

// Text functions and the binary stream the preferences file is written with.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/Text.h"
#include "platform/host/sim/SimHost.h"

namespace qb {
namespace {

// NthField counts from 1, and the leading "/" makes the first field empty, so `path` splits into
// "", "Applications", "Foo.app", "Contents", "MacOS" and "Foo". Asking for field 7 is past the end
// and gives "".
TEST(TextFunctions, FieldsTrimBytesAndCase) {
  const std::string path = "/Applications/Foo.app/Contents/MacOS/Foo";
  EXPECT_EQ(NthField(path, "/", 1), "");
  EXPECT_EQ(NthField(path, "/", 2), "Applications");
  EXPECT_EQ(NthField(path, "/", 6), "Foo");
  EXPECT_EQ(NthField(path, "/", 7), "");
  EXPECT_EQ(NthField("a::b", "::", 2), "b");
  EXPECT_EQ(CountFields(path, "/"), 6);
  // Splitting on "Helper" leaves "/usr/lib/" and "s/x", so the count is 2. A text without the
  // separator is one field, and an empty text has none.
  EXPECT_EQ(CountFields("/usr/lib/Helpers/x", "Helper"), 2);
  EXPECT_EQ(CountFields("plain", "Helper"), 1);
  EXPECT_EQ(CountFields("", "/"), 0);
  EXPECT_EQ(Trim("  a b \t"), "a b");
  EXPECT_EQ(RightB("Safari.app", 3), "app");
  // RightB asked for more bytes than the text holds returns the whole text.
  EXPECT_EQ(RightB("ap", 3), "ap");
  EXPECT_EQ(Str(int64_t{-13}), "-13");
  EXPECT_EQ(Chr(13), "\r");
  // Chr takes a code point and returns its UTF-8 bytes, so 0xAC00 becomes three bytes.
  EXPECT_EQ(Chr(0xAC00), "\xEA\xB0\x80");
  EXPECT_TRUE(TextEquals("Quit Application", "quit application"));
  // TextEquals ignores case but not a trailing space.
  EXPECT_FALSE(TextEquals("Quit", "Quit "));
}

class StreamTest : public ::testing::Test {
 protected:
  // Each run's folder is named by process id, so test processes running side by side never share
  // files.
  void SetUp() override {
    sim.Install();
    dir = std::filesystem::temp_directory_path() / ("qb-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  SimHost sim;
  std::filesystem::path dir;
};

// 70000 is 0x11170, and only its low 16 bits 0x1170 = 4464 are written.
TEST_F(StreamTest, RoundTripIsBigEndianSignedAndCutsLongTexts) {
  auto f = New<FolderItem>(dir / "data");
  Ref<BinaryStream> out = f->CreateBinaryFile("PREF");
  ASSERT_TRUE(out);
  out->WriteShort(-2);
  out->WriteShort(70000);  // low 16 bits: 4464
  out->WritePString("hello");
  out->WritePString(std::string(300, 'x'));
  out->WriteBoolean(true);
  out->WriteBoolean(false);
  EXPECT_TRUE(out->Close());

  std::ifstream raw(dir / "data", std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(raw), {}};
  // The file is 2 + 2 bytes for the shorts and 1 + 5 for "hello". The long text takes 1 + 255
  // bytes after being cut, and each boolean takes one byte.
  ASSERT_EQ(bytes.size(), 2u + 2 + 6 + 256 + 2);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  // Offset 10 is the length byte of the second text, right after 0..3 for the shorts and 4..9 for
  // "hello".
  EXPECT_EQ(bytes[10], 255) << "a text over 255 bytes is cut at 255";

  Ref<BinaryStream> in = f->OpenAsBinaryFile(false);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ReadShort(), -2);
  EXPECT_EQ(in->ReadShort(), 4464);
  EXPECT_EQ(in->ReadPString(), "hello");
  EXPECT_EQ(in->ReadPString(), std::string(255, 'x'));
  EXPECT_TRUE(in->ReadBoolean());
  EXPECT_FALSE(in->ReadBoolean());
  // Past the end: 0, "" and false.
  EXPECT_EQ(in->ReadShort(), 0);
  EXPECT_EQ(in->ReadPString(), "");
  EXPECT_FALSE(in->ReadBoolean());
}

// A missing parent folder, an existing folder at the path, or a missing file all yield a null
// stream rather than an error.
TEST_F(StreamTest, CreateFailsQuietlyAndReplacesOnlyOnClose) {
  EXPECT_FALSE(New<FolderItem>(dir / "missing" / "data")->CreateBinaryFile("PREF"));
  EXPECT_FALSE(New<FolderItem>(dir)->CreateBinaryFile("PREF")) << "a folder is not replaced by a file";
  EXPECT_FALSE(New<FolderItem>(dir / "nothing")->OpenAsBinaryFile(false));

  auto f = New<FolderItem>(dir / "data");
  {
    Ref<BinaryStream> s = f->CreateBinaryFile("PREF");
    s->WriteShort(1);
    s->Close();
  }
  // This second stream is still open, so reading the file at 103 still sees 1. Only Close at 104
  // puts the 2 in place.
  Ref<BinaryStream> s = f->CreateBinaryFile("PREF");
  s->WriteShort(2);
  EXPECT_EQ(f->OpenAsBinaryFile(false)->ReadShort(), 1) << "the old file stands until the new one is whole";
  s->Close();
  EXPECT_EQ(f->OpenAsBinaryFile(false)->ReadShort(), 2);
  // Only "data" remains after both saves.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}

namespace fs = std::filesystem;

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// A missing file reads as an empty string, because the stream fails and the iterator range is
// empty.
std::string Get(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Saves "new" (a short of 0x6E65 then 0x7721, so the bytes read "new!") to `f`.
bool SaveNew(const fs::path& f) {
  Ref<BinaryStream> s = New<FolderItem>(f)->CreateBinaryFile("PREF");
  if (!s) return false;
  s->WriteShort(0x6E65);
  s->WriteShort(0x7721);
  // The save's result is Close's, so a replace that cannot happen shows here as false.
  return s->Close();
}

// Each case builds dir/folder/data its own way, saves "new!" over it, and checks the outcome. It
// also checks that the folder holds as many entries after the save as before.
TEST_F(StreamTest, ASaveGoesWhereTheUserMeantAndNowhereElse) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& f)> arrange;
    bool saved;                       // what Close reports
    std::function<void(const fs::path& f)> check;
  };
  const std::vector<Case> cases{
      {"a link to the file in a dotfile folder is written through",
       [&](const fs::path& f) {
         fs::create_directories(dir / "dotfiles");
         Put(dir / "dotfiles" / "data", "old");
         // The relative target resolves from `folder` to dir/dotfiles/data.
         fs::create_symlink("../dotfiles/data", f);
       },
       true,
       [&](const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f)) << "the link stays a link";
         EXPECT_EQ(Get(dir / "dotfiles" / "data"), "new!");
       }},
      {"a read-only file is left as it is",
       [&](const fs::path& f) {
         Put(f, "old");
         // With no write bit set for anyone, Close must report false and leave both the bytes and
         // the permissions unchanged.
         fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       false,
       [&](const fs::path& f) {
         EXPECT_EQ(Get(f), "old");
         EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       }},
      {"a replaced file keeps its permissions",
       [&](const fs::path& f) {
         Put(f, "old");
         fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
       },
       true,
       [&](const fs::path& f) {
         EXPECT_EQ(Get(f), "new!");
         EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share `dir`, so each one starts from an empty tree. Removing the read-only file from
    // the earlier case needs only the folder to be writable.
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const fs::path f = dir / "folder" / "data";
    c.arrange(f);
    // This snapshot is taken before the save, so any temporary file the save leaves behind would
    // raise the count checked at 178.
    const std::vector<fs::path> before{fs::directory_iterator(dir / "folder"), {}};
    EXPECT_EQ(SaveNew(f), c.saved);
    c.check(f);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "folder"), {}).size(), before.size())
        << "no temporary file left";
  }
}

// Whatever lies at the name a save picks for its temporary file is neither
// opened nor replaced: the save takes the next name.
TEST_F(StreamTest, ASavesTemporaryFileIsMadeOnlyWhereNothingHasItsName) {
  // `planted` is the first temporary name the save will be told to use. Each case puts something
  // different there.
  const fs::path folder = dir / "folder", f = folder / "data", planted = folder / "data.new-planted";
  const fs::path victim = dir / "victim", made = dir / "made";
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link to another file", [&] { Put(victim, "victim"); fs::create_symlink(victim, planted); }},
      {"a link to nothing yet", [&] { fs::create_symlink(made, planted); }},
      {"someone's file", [&] { Put(planted, "theirs"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(folder);
    Put(f, "old");
    c.plant();
    // symlink_status reports a link as a link rather than as its target, so a link that got
    // replaced or followed would show up at 215.
    const fs::file_type before = fs::symlink_status(planted).type();
    const std::string theirs = Get(planted);
    std::vector<std::string> tried;
    // The hook hands out ".new-planted" first and ".new-free" after that. `tried` records each
    // request, so 212 proves exactly two names were asked for.
    SetSaveTempSuffixes([&] {
      tried.push_back(tried.empty() ? ".new-planted" : ".new-free");
      return tried.back();
    });
    const bool saved = SaveNew(f);
    // The empty hook is restored right after the save, so the planted name never reaches later
    // saves.
    SetSaveTempSuffixes({});
    EXPECT_TRUE(saved);
    EXPECT_EQ(tried, (std::vector<std::string>{".new-planted", ".new-free"}));
    EXPECT_FALSE(fs::is_symlink(f));
    EXPECT_EQ(Get(f), "new!");
    EXPECT_EQ(fs::symlink_status(planted).type(), before) << "what lay there stays";
    EXPECT_EQ(Get(planted), theirs);
    EXPECT_FALSE(fs::exists(made)) << "a link to nothing is not made into a file";
    // Only the first case makes `victim`.
    if (fs::exists(victim)) {
      EXPECT_EQ(Get(victim), "victim");
    }
    // The free temporary name must have been renamed onto `f`.
    EXPECT_FALSE(fs::exists(folder / "data.new-free")) << "the temporary file became the file";
  }
}

// Runs `body` as a user who may not write `folder`: this user after the folder
// was made read-only, or (as root, whom permissions do not stop) an
// unprivileged uid in a child process; `owned` is handed to that user first.
// Its result, or nothing when no such user can be had.
std::optional<bool> AsUserWhoCannotWrite(const fs::path& folder, const fs::path& owned,
                                         const std::function<bool()>& body) {
  // Without root, removing the folder's owner-write bit is enough to stop this user. The bit is
  // restored afterwards, so TearDown can still empty the folder.
  if (::geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    const bool result = body();
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    return result;
  }
  constexpr uid_t kUser = 54321;  // no one's: the test's own
  // Giving the file to kUser lets that user write the file while still being unable to write the
  // folder.
  if (::chown(owned.c_str(), kUser, kUser) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  // The child drops supplementary groups, then the group ids, then the user id. Once the uid is no
  // longer root, the group can no longer be changed. Exit code 2 means the drop failed, 0 means
  // body returned true, and 1 means false.
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kUser, kUser, kUser) == 0 &&
                         ::setresuid(kUser, kUser, kUser) == 0;
    ::_exit(!dropped ? 2 : body() ? 0 : 1);
  }
  int status = 0;
  // A failed wait, an abnormal exit, or code 2 all give no result, and the caller skips.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
    return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

TEST_F(StreamTest, AWritableFileInAFolderTheUserCannotWriteIsRewrittenInPlace) {
  const fs::path folder = dir / "locked", f = folder / "data";
  fs::create_directories(folder);
  // The old text is longer than "new!", so the check at 259 also proves the rewrite truncated the
  // file.
  Put(f, "old and longer");
  const auto saved = AsUserWhoCannotWrite(folder, f, [&] { return SaveNew(f); });
  if (!saved) GTEST_SKIP() << "no unprivileged user to run as: the folder's permissions would not apply";
  EXPECT_TRUE(*saved);
  EXPECT_EQ(Get(f), "new!");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

// AbsolutePath joins the parts with ':' and has no leading root, so "/Volumes/A/B.app" becomes
// "Volumes:A:B.app". Three Parent calls reach "/", and the parent of "/" is null.
TEST_F(StreamTest, FolderItemPaths) {
  auto f = New<FolderItem>(std::filesystem::path("/Volumes/A/B.app"));
  EXPECT_EQ(f->Name(), "B.app");
  EXPECT_EQ(f->AbsolutePath(), "Volumes:A:B.app");
  EXPECT_EQ(f->Parent()->Name(), "A");
  EXPECT_EQ(f->Parent()->Parent()->Parent()->NativePath(), "/");
  EXPECT_FALSE(f->Parent()->Parent()->Parent()->Parent()) << "nothing above the root";
}

}  // namespace
}  // namespace qb

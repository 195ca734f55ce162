// Text functions and the binary stream the preferences file is written with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/Text.h"
#include "platform/host/sim/SimHost.h"

namespace qb {
namespace {

TEST(TextFunctions, FieldsTrimBytesAndCase) {
  const std::string path = "/Applications/Foo.app/Contents/MacOS/Foo";
  EXPECT_EQ(NthField(path, "/", 1), "");
  EXPECT_EQ(NthField(path, "/", 2), "Applications");
  EXPECT_EQ(NthField(path, "/", 6), "Foo");
  EXPECT_EQ(NthField(path, "/", 7), "");
  EXPECT_EQ(NthField("a::b", "::", 2), "b");
  EXPECT_EQ(CountFields(path, "/"), 6);
  EXPECT_EQ(CountFields("/usr/lib/Helpers/x", "Helper"), 2);
  EXPECT_EQ(CountFields("plain", "Helper"), 1);
  EXPECT_EQ(CountFields("", "/"), 0);
  EXPECT_EQ(Trim("  a b \t"), "a b");
  EXPECT_EQ(RightB("Safari.app", 3), "app");
  EXPECT_EQ(RightB("ap", 3), "ap");
  EXPECT_EQ(Str(int64_t{-13}), "-13");
  EXPECT_EQ(Chr(13), "\r");
  EXPECT_EQ(Chr(0xAC00), "\xEA\xB0\x80");
  EXPECT_TRUE(TextEquals("Quit Application", "quit application"));
  EXPECT_FALSE(TextEquals("Quit", "Quit "));
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.Install();
    dir = std::filesystem::temp_directory_path() / ("qb-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  SimHost sim;
  std::filesystem::path dir;
};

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
  ASSERT_EQ(bytes.size(), 2u + 2 + 6 + 256 + 2);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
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
  Ref<BinaryStream> s = f->CreateBinaryFile("PREF");
  s->WriteShort(2);
  EXPECT_EQ(f->OpenAsBinaryFile(false)->ReadShort(), 1) << "the old file stands until the new one is whole";
  s->Close();
  EXPECT_EQ(f->OpenAsBinaryFile(false)->ReadShort(), 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}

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

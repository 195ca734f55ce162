#pragma once
// Files and folders, their binary streams and the program's file types.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/Ref.h"

namespace qb {

class Picture;
class Sound;
class BinaryStream;

class FolderItem {
 public:
  explicit FolderItem(std::filesystem::path path);

  // The item of that name inside this folder, whether or not it exists.
  Ref<FolderItem> Child(const std::string& name) const;
  // Absent above the root.
  Ref<FolderItem> Parent() const;
  bool Exists() const;
  bool Directory() const;
  std::string Name() const;
  std::string DisplayName() const;
  // Names joined by ":" as the classic Mac paths were; a ":" in a name shows as "/".
  std::string AbsolutePath() const;
  const std::filesystem::path& NativePath() const { return path_; }
  // An executable as the running program it was listed for: programs that
  // share one executable differ in their process and the name they go by.
  void SetRunningProgram(int pid, std::string name);
  int RunningProcessID() const { return pid_; }

  void CreateAsFolder() const;
  // Opens the item; with `activate` a running application comes forward.
  bool Launch(bool activate = true) const;
  Ref<Picture> OpenAsPicture() const;
  Ref<Sound> OpenAsSound() const;
  // Read only when `readWrite` is false; absent when it cannot be opened.
  Ref<BinaryStream> OpenAsBinaryFile(bool readWrite = false) const;
  // A new, empty file that replaces any of that name once the stream closes;
  // absent when it cannot be created. `fileType` names a registered FileType.
  // A symbolic link is written through to its target; a file the user cannot
  // write (or has made read-only) is left alone; in a folder the user cannot
  // write, a writable file is rewritten in place.
  Ref<BinaryStream> CreateBinaryFile(const std::string& fileType) const;
  // Removes the temporary files that saves of this item left when they were
  // cut short (a crash): the user's own plain files of exactly that name.
  void RemoveUnfinishedSaves() const;

 private:
  std::filesystem::path path_;
  int pid_ = 0;
  std::string shownName_;
};

// The suffixes a save tries, in turn, for its temporary file beside the file
// it replaces (random ones unless a test chooses them; an empty function
// brings the random ones back).
void SetSaveTempSuffixes(std::function<std::string()> next);

// Big-endian; ReadShort extends the sign; true is written as 1 and any
// non-zero byte reads as true; a read past the end yields 0, "" or false.
class BinaryStream {
 public:
  // Reading from bytes already loaded.
  explicit BinaryStream(std::vector<uint8_t> bytes);
  // Writing to the open file `fd` on Close: a temporary file renamed over
  // `target` then, or with an empty `temp`, `target` itself rewritten in place.
  BinaryStream(int fd, std::filesystem::path target, std::filesystem::path temp);
  ~BinaryStream();
  BinaryStream(const BinaryStream&) = delete;
  BinaryStream& operator=(const BinaryStream&) = delete;

  int ReadShort();
  std::string ReadPString();
  bool ReadBoolean();
  void WriteShort(int value);
  // A length byte and the bytes; a text over 255 bytes is cut at 255.
  void WritePString(const std::string& text);
  void WriteBoolean(bool value);
  // Writing: true when the bytes reached the file.
  bool Close();
  size_t Remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool writing_ = false;
  bool closed_ = false;
  int fd_ = -1;
  std::filesystem::path target_, temp_;
};

class FileType {
 public:
  std::string Name;
  std::string Extensions;
  std::string MacType;
  std::string MacCreator;
};
// FileTypes are known to the framework once registered.
void RegisterFileType(const Ref<FileType>& type);
void UnregisterFileType(const Ref<FileType>& type);
Ref<FileType> FindFileType(const std::string& name);

namespace SpecialFolder {
Ref<FolderItem> Applications();
Ref<FolderItem> System();
}  // namespace SpecialFolder

}  // namespace qb

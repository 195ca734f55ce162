#pragma once
// A cursor over the running processes. Each walk takes a fresh snapshot.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/FolderItem.h"
#include "platform/framework/Ref.h"

namespace qb {

class ProcessMBS {
 public:
  bool GetFirstProcess();
  bool GetNextProcess();
  bool GetCurrentProcess();

  int ProcessID() const { return pid_; }
  // When the process started: with ProcessID it tells this process from a
  // later one that got the same pid.
  uint64_t LaunchTime() const { return start_; }
  Ref<FolderItem> Path() const;
  std::string Name() const { return name_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  int QuitProcess();
  // 0 when the process was killed; else Lasterror holds the error number.
  int KillProcess();
  int Lasterror = 0;

 private:
  void Select(size_t index);
  bool StillCurrent() const;
  struct Entry {
    int pid;
    std::string path, name;
    uint64_t start;
  };
  std::vector<Entry> list_;
  size_t index_ = 0;
  int pid_ = 0;
  uint64_t start_ = 0;
  std::string path_, name_;
  bool visible_ = true;
};

// The POSIX path of a file: names joined by "/".
std::string UnixpathMBS(const Ref<FolderItem>& file);

class Picture;

class IconFamilyMBS {
 public:
  Ref<Picture> Thumbnail32BitData() const { return icon_; }
  Ref<Picture> Thumbnail8BitMask() const { return mask_; }
  Ref<Picture> icon_, mask_;
};

class IconMBS {
 public:
  explicit IconMBS(const Ref<FolderItem>& file);
  // The file's 128 by 128 icon and its mask; absent when it has none.
  Ref<IconFamilyMBS> IconFamily() const;

 private:
  Ref<FolderItem> file_;
};

}  // namespace qb

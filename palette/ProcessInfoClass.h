#pragma once
// One listed application.
#include <cstdint>
#include <string>

#include "platform/framework/FolderItem.h"
#include "platform/framework/Picture.h"
#include "platform/framework/Ref.h"

namespace qb {

class ProcessInfoClass {
 public:
  Ref<FolderItem> AppFile;  // the bundle, or the executable outside a bundle
  Ref<Picture> Icon;
  Ref<Picture> IconMask;
  int32_t ProcessID = 0;
  // When the process started: an action finds the process again by both, so
  // that it never reaches a later one that got the same pid.
  uint64_t LaunchTime = 0;
  std::string Path;     // the executable's POSIX path
  std::string AppName;  // the executable's display name
};

}  // namespace qb

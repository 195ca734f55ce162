#pragma once
// The preferences record and its file "ProcessPref" beside the executable.
//
// File layout, all fields back to back (10 + n1 + n2 bytes):
//   WinLeft, WinTop      2 bytes each, big-endian, their low 16 bits (read back sign-extended)
//   LastExpose           length byte n1, then n1 bytes (texts over 255 bytes are cut)
//   LastScreenCapture    length byte n2, then n2 bytes
//   Command, Option, Control, Shift   one byte each: 1 true, 0 false (any non-zero reads true)
// A file cut short reads what it holds; each field past its end keeps its default
// (0, "", and the activation defaults Command, Option and Control on, Shift off).
#include <cstdint>
#include <string>

#include "platform/framework/FolderItem.h"
#include "platform/framework/Ref.h"

namespace qb {

class PrefClass {
 public:
  int32_t WinLeft = 0;
  int32_t WinTop = 0;
  std::string LastExpose;
  std::string LastScreenCapture;
  bool CommandKeyValue = false;
  bool ControlKeyValue = false;
  bool OptionKeyValue = false;
  bool ShiftKeyValue = false;

  void SavePrefMethod();
  void ReadPrefMethod();
};

// The file "ProcessPref" beside the executable, its folder made first when missing.
Ref<FolderItem> PrefFile();

namespace FileTypes {
inline Ref<FileType> pText, pPREF, pAny;
void _Initialize();
void _Release();
}  // namespace FileTypes

}  // namespace qb

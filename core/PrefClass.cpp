/*
 * Reads and writes the preferences record as one binary file in the executable's folder, and
 * registers the program's three file types. ReadPrefMethod sets the activation defaults first. It
 * then overwrites the fields in the order SavePrefMethod writes them, so the two methods must
 * change together. _Release unregisters the same three types that _Initialize registers.
 */
#include "core/PrefClass.h"

#include "core/App.h"

namespace qb {

namespace {
constexpr const char* kFileName = "ProcessPref";
Ref<FolderItem> PrefFolder() { return App().ExecutableFile()->Parent(); }
}  // namespace

Ref<FolderItem> PrefFile() {
  Ref<FolderItem> folder = PrefFolder();
  // Only PrefFile creates a missing folder; SavePrefMethod goes through PrefFolder directly.
  if (!folder->Exists()) folder->CreateAsFolder();
  return folder->Child(kFileName);
}

void PrefClass::SavePrefMethod() {
  Ref<BinaryStream> s = PrefFolder()->Child(kFileName)->CreateBinaryFile("PREF");
  // With no stream, nothing is written and the caller is not told.
  if (!s) return;
  s->WriteShort(WinLeft);
  s->WriteShort(WinTop);
  s->WritePString(LastExpose);
  s->WritePString(LastScreenCapture);
  s->WriteBoolean(CommandKeyValue);
  s->WriteBoolean(OptionKeyValue);
  s->WriteBoolean(ControlKeyValue);
  s->WriteBoolean(ShiftKeyValue);
  s->Close();
}

void PrefClass::ReadPrefMethod() {
  // These are set before any check, so every early return below leaves them in place.
  CommandKeyValue = true;
  OptionKeyValue = true;
  ControlKeyValue = true;
  ShiftKeyValue = false;

  Ref<FolderItem> f = PrefFile();
  if (!f->Exists()) return;
  Ref<BinaryStream> s = f->OpenAsBinaryFile(false);
  if (!s) return;
  // A damaged file ends early: what it still holds whole is taken, and the
  // fields from the first short one on keep their values.
  if (s->Remaining() < 2) return;
  WinLeft = s->ReadShort();
  if (s->Remaining() < 2) return;
  WinTop = s->ReadShort();
  for (std::string* text : {&LastExpose, &LastScreenCapture}) {
    if (s->Remaining() < 1) return;
    *text = s->ReadPString();
  }
  for (bool* flag : {&CommandKeyValue, &OptionKeyValue, &ControlKeyValue, &ShiftKeyValue}) {
    if (s->Remaining() < 1) return;
    *flag = s->ReadBoolean();
  }
  s->Close();
}

namespace FileTypes {

namespace {
Ref<FileType> Make(const char* name, const char* macType, const char* creator) {
  auto t = New<FileType>();
  t->Name = name;
  t->Extensions = "";
  t->MacType = macType;
  t->MacCreator = creator;
  RegisterFileType(t);
  return t;
}
}  // namespace

void _Initialize() {
  pText = Make("text", "TEXT", "R*ch");
  pPREF = Make("PREF", "PREF", "Kqlb");
  pAny = Make("any", "????", "????");
}

void _Release() {
  // Each type is unregistered and then cleared, so _Initialize can register fresh ones afterwards.
  for (Ref<FileType>* t : {&pText, &pPREF, &pAny}) {
    UnregisterFileType(*t);
    t->reset();
  }
}

}  // namespace FileTypes
}  // namespace qb

/*
 * Loads the bundle's pictures and sound lazily from the Resources folder beside the executable's
 * MacOS folder. QB_PICTURE generates each picture accessor, and each accessor owns one static
 * PictureSlot. The slot registers itself in a shared list on its first call, caches only a
 * successful load, and draws its mask accessor's picture into the picture's mask. ForgetResources
 * walks that list to drop every cached picture and clears the sound and its loaded flag.
 */
#include "core/Resources.h"

#include <vector>

#include "core/App.h"

namespace qb {

namespace {

Ref<FolderItem> ResourcesFolder() {
  Ref<FolderItem> exe = App().ExecutableFile();
  // Any missing level yields null, so callers get no picture rather than a failure.
  Ref<FolderItem> macos = exe ? exe->Parent() : nullptr;
  Ref<FolderItem> contents = macos ? macos->Parent() : nullptr;
  return contents ? contents->Child("Resources") : nullptr;
}

// One accessor's cache: the file, and the accessor whose picture becomes its mask.
struct PictureSlot {
  const char* file;
  Ref<Picture> (*maskSource)();
  Ref<Picture> pic;

  // The constructor runs on the accessor's first call, so ForgetResources reaches only the slots
  // already used.
  PictureSlot(const char* f, Ref<Picture> (*m)()) : file(f), maskSource(m) { All().push_back(this); }

  Ref<Picture> Get() {
    if (pic) return pic;
    Ref<FolderItem> folder = ResourcesFolder();
    if (!folder) return nullptr;
    pic = folder->Child(file)->OpenAsPicture();
    if (pic && maskSource) {
      // A mask source that cannot be read leaves the picture fully shown.
      if (Ref<Picture> m = maskSource()) pic->Mask(true)->Graphics().DrawPicture(m, 0, 0);
    }
    return pic;
  }

  static std::vector<PictureSlot*>& All() {
    static std::vector<PictureSlot*> all;
    return all;
  }
};

bool g_soundLoaded = false;
Ref<Sound> g_permaSound;

}  // namespace

// #name pastes the accessor's own name: MainIcon opens MainIcon.png and takes its mask from
// MainIconMask2's picture.
#define QB_PICTURE(name, mask)                      \
  Ref<Picture> name() {                             \
    static PictureSlot slot(#name ".png", mask);    \
    return slot.Get();                              \
  }

// Mask accessors pass nullptr and load plain; a mask source loads through its own slot and is
// cached there.
QB_PICTURE(DashboardIcon24, &DashboardIcon24Mask)
QB_PICTURE(DashboardIcon24Mask, nullptr)
QB_PICTURE(MainIcon64, &MainIcon64Mask2)
QB_PICTURE(MainIcon64Mask2, nullptr)
QB_PICTURE(MainIconMask2, nullptr)
QB_PICTURE(MainIcon, &MainIconMask2)
QB_PICTURE(MainIconMask, nullptr)
QB_PICTURE(MenuBarIcon, nullptr)
QB_PICTURE(MenuBarIconMask, nullptr)
QB_PICTURE(ExposeIcon24, &ExposeIcon24Mask)
QB_PICTURE(ExposeIcon24Mask, nullptr)
QB_PICTURE(SystemPrefIcon24, &SystemPrefIcon24Mask)
QB_PICTURE(SystemPrefIcon24Mask, nullptr)
QB_PICTURE(SoftwareUpdateIcon24, &SoftwareUpdateIcon24Mask)
QB_PICTURE(SoftwareUpdateIcon24Mask, nullptr)
QB_PICTURE(GroupRoundImage, &GroupRoundImageMask)
QB_PICTURE(GroupRoundImageMask, nullptr)
QB_PICTURE(GroupRoundInvertImage, &GroupRoundInvertImageMask)
QB_PICTURE(GroupRoundInvertImageMask, nullptr)
QB_PICTURE(CloseIcon30, &CloseIcon30Mask)
QB_PICTURE(CloseIcon30Mask, nullptr)
QB_PICTURE(RedCloseIcon18, &RedCloseIcon18Mask)
QB_PICTURE(RedCloseIcon18Mask, nullptr)
QB_PICTURE(GrayCloseIcon18, &RedCloseIcon18Mask)
QB_PICTURE(CameraIcon16, &CameraIcon16Mask)
QB_PICTURE(CameraIcon16Mask, nullptr)
QB_PICTURE(CameraIcon24, &CameraIcon24Mask)
QB_PICTURE(CameraIcon24Mask, nullptr)
QB_PICTURE(PrefIcon12, &PrefIcon12Mask)
QB_PICTURE(PrefIcon12Mask, nullptr)

#undef QB_PICTURE

Ref<Sound> SingleClick() {
  if (!g_soundLoaded) {
    // Marked first: the sound is tried exactly once in a run.
    g_soundLoaded = true;
    if (Ref<FolderItem> folder = ResourcesFolder()) g_permaSound = folder->Child("Single Click")->OpenAsSound();
  }
  return g_permaSound;
}

// Drops the sound but leaves g_soundLoaded set, so SingleClick returns null from then on until
// ForgetResources.
void ReleaseSingleClick() { g_permaSound.reset(); }

void ForgetResources() {
  for (PictureSlot* s : PictureSlot::All()) s->pic.reset();
  g_soundLoaded = false;
  g_permaSound.reset();
}

}  // namespace qb

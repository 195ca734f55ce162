#pragma once
// The bundle's pictures and click sound, each loaded from Contents/Resources
// on first use and kept for the rest of the run. A picture that failed to
// load is tried again on the next call; the sound is tried once.
#include "platform/framework/Picture.h"
#include "platform/framework/Ref.h"
#include "platform/framework/System.h"

namespace qb {

Ref<Picture> DashboardIcon24();
Ref<Picture> DashboardIcon24Mask();
Ref<Picture> MainIcon64();
Ref<Picture> MainIcon64Mask2();
Ref<Picture> MainIconMask2();
Ref<Picture> MainIcon();
Ref<Picture> MainIconMask();
Ref<Picture> MenuBarIcon();
Ref<Picture> MenuBarIconMask();
Ref<Picture> ExposeIcon24();
Ref<Picture> ExposeIcon24Mask();
Ref<Picture> SystemPrefIcon24();
Ref<Picture> SystemPrefIcon24Mask();
Ref<Picture> SoftwareUpdateIcon24();
Ref<Picture> SoftwareUpdateIcon24Mask();
Ref<Picture> GroupRoundImage();
Ref<Picture> GroupRoundImageMask();
Ref<Picture> GroupRoundInvertImage();
Ref<Picture> GroupRoundInvertImageMask();
Ref<Picture> CloseIcon30();
Ref<Picture> CloseIcon30Mask();
Ref<Picture> RedCloseIcon18();
Ref<Picture> RedCloseIcon18Mask();
Ref<Picture> GrayCloseIcon18();
Ref<Picture> CameraIcon16();
Ref<Picture> CameraIcon16Mask();
Ref<Picture> CameraIcon24();
Ref<Picture> CameraIcon24Mask();
Ref<Picture> PrefIcon12();
Ref<Picture> PrefIcon12Mask();

Ref<Sound> SingleClick();
void ReleaseSingleClick();

// Forgets every cached picture and the sound, as at the start of a run.
void ForgetResources();

}  // namespace qb

// The synthesised clips a browser page keeps in the browser's storage, so
// that a later visit has them, the music above all, without making them.
#pragma once

#include "engine/audio/pcm_clip.h"

namespace sky::kept_sounds {

// Called with each kept clip that is whole and made by this build's
// synthesis; it may take the samples.
using OnClip = void (*)(int recipe, PcmClip& pcm);
// Called once every kept clip has been offered (or the storage failed).
using OnDone = void (*)();

// Asks the page for its kept clips. In a page the answers come later, from
// its event loop; elsewhere nothing is kept and `done` is called at once.
void Load(OnClip clip, OnDone done);
// Keeps the samples of a clip synthesised in this visit, in the
// background. Nothing happens outside a page.
void Keep(int recipe, const PcmClip& pcm);

}  // namespace sky::kept_sounds

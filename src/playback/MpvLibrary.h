// libmpv is loaded when the player first needs it rather than with the program: it
// brings some two hundred libraries of its own, whose loading would otherwise hold back
// the first window by a few hundred milliseconds. The mpv_* functions the player calls
// are defined in MpvLibrary.cpp and forward to the library once it is loaded.
#pragma once

namespace sorvane::playback {

// Loads libmpv now, on the calling thread, unless it is loaded already; later calls
// (from any thread) return at once, or wait while another thread is loading it. False
// when the library or one of its functions is missing: mpv_create() then returns null,
// so every player reports itself unavailable.
bool loadMpvLibrary();

} // namespace sorvane::playback

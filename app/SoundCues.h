#pragma once

namespace Runner {

// The game's happenings as sounds: a tap when a press lands on the input surface, a coin
// when one is collected, the running loop from the level's start, a hit and the failure
// tune when it fails (once a run, however many contacts fail it), the finish tune when it
// is completed. The level hub's and the
// input's lists are reset when a runtime starts, so this is called after the runtime is
// made. Without a sound device (headless) every cue is silent.
void ConnectSoundCues();

} // namespace Runner

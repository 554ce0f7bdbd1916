/*
 * Plays sounds by handing each C++ call to a small JavaScript function that works on one audio
 * object kept on the page. Opening builds the gain chain and starts decoding the folder's WAV
 * files, which finishes later, so the constructor returns before the sounds are ready. Effects go
 * straight to the master gain, while loops first pass a gain of one third. Each playback gets a
 * new source node over a shared decoded buffer, and only loops are remembered, by name.
 */
#include "engine/host/web/WebAudio.h"

#include <emscripten.h>
#include <string>

namespace Engine {

namespace {

// The audio state lives on the page (Module.runnerAudio), since Web Audio is JavaScript's.
// clang-format off
EM_JS(void, RunnerAudioOpen, (const char* folder), {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) {
        return;
    }
    const audio = {context : new Ctx(), buffers : {}, loops : {}, volume : 1, paused : false};
    audio.gain = audio.context.createGain();
    audio.gain.connect(audio.context.destination);
    audio.loopGain = audio.context.createGain();
    audio.loopGain.gain.value = 1 / 3;
    audio.loopGain.connect(audio.gain);
    const dir = UTF8ToString(folder);
    let names = [];
    try {
        // readdir throws when the folder does not exist; the list then stays empty and the game
        // runs without sounds.
        names = FS.readdir(dir).filter((n) => n.endsWith(".wav"));
    } catch (e) {
    }
    for (const file of names) {
        // The bytes may be a view into a larger buffer, and decodeAudioData takes over the buffer
        // it is given, so it receives an exact copy. The result is stored without the extension:
        // "step.wav" is played as "step".
        const bytes = FS.readFile(dir + "/" + file);
        audio.context
            .decodeAudioData(
                bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
            .then((buffer) => { audio.buffers[file.slice(0, -4)] = buffer; })
            .catch((e) => console.warn("Cannot decode the sound " + file + ": " + e));
    }
    const resume = () => {
        if (audio.context.state != "running" && !audio.paused) {
            // Skipped while the game is paused, or a tap on the pause menu would bring the sound
            // back.
            audio.context.resume();
        }
    };
    for (const kind of ["touchstart", "touchend", "mousedown", "keydown"]) {
        window.addEventListener(kind, resume, {capture : true, passive : true});
    }
    Module["runnerAudio"] = audio;
});
// clang-format on

// clang-format off
EM_JS(void, RunnerAudioPlay, (const char* name, int loop, int on), {
    const audio = Module["runnerAudio"];
    if (!audio || audio.context.state != "running") {
        if (audio && loop && !on) {
            delete audio.loops[UTF8ToString(name)];
        }
        // A source started on a suspended context would wait and be heard on resume, so nothing is
        // started now.
        return;
    }
    const key = UTF8ToString(name);
    if (loop) {
        if (!on) {
            if (audio.loops[key]) {
                audio.loops[key].stop();
                delete audio.loops[key];
            }
            return;
        }
        if (audio.loops[key]) {
            // This loop is already on; asking again must not layer a second copy over it.
            return;
        }
    }
    const buffer = audio.buffers[key];
    if (!buffer) {
        // The name is unknown, or its file is still being decoded or could not be.
        return;
    }
    const source = audio.context.createBufferSource();
    source.buffer = buffer;
    source.loop = !!loop;
    source.connect(loop ? audio.loopGain : audio.gain);
    source.start();
    if (loop) {
        audio.loops[key] = source;
    }
});
// clang-format on

// clang-format off
EM_JS(void, RunnerAudioVolume, (float volume), {
    const audio = Module["runnerAudio"];
    if (audio) {
        // The master gain scales loops as well: at volume 0.6 they come out at 0.2.
        audio.gain.gain.value = volume;
    }
});
// clang-format on

// clang-format off
EM_JS(void, RunnerAudioPause, (int paused), {
    const audio = Module["runnerAudio"];
    if (audio) {
        // The flag is what the gesture listener checks before it resumes the context.
        audio.paused = !!paused;
        paused ? audio.context.suspend() : audio.context.resume();
    }
});
// clang-format on

// clang-format off
EM_JS(void, RunnerVibrate, (int milliseconds), {
    if (navigator.vibrate) {
        navigator.vibrate(milliseconds);
    }
});
// clang-format on

} // namespace

WebSound::WebSound(const std::filesystem::path& soundsFolder) {
    RunnerAudioOpen(soundsFolder.c_str());
}

void WebSound::Play(std::string_view name) {
    // A string_view need not end in a zero, which the JavaScript side relies on to find the end.
    // The temporary string lives until the call returns, and the name is decoded within it.
    RunnerAudioPlay(std::string(name).c_str(), 0, 1);
}

void WebSound::Loop(std::string_view name, bool on) {
    RunnerAudioPlay(std::string(name).c_str(), 1, on ? 1 : 0);
}

void WebSound::SetVolume(float volume) {
    RunnerAudioVolume(volume);
}

void WebSound::SetPaused(bool paused) {
    RunnerAudioPause(paused ? 1 : 0);
}

void WebHaptics::LightPulse() {
    // As the window's rumble: a short, light pulse.
    RunnerVibrate(30);
}

} // namespace Engine

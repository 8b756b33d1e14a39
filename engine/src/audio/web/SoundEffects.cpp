// Sound effects over the browser's Web Audio: each file is decoded once by
// the browser (off the main thread), and every play is a buffer source with
// its own gain and stereo pan, mixed by the browser. Browsers keep audio
// locked until the player touches, clicks or types; the context is resumed
// from the first such event. A hidden page's context is suspended.
//
// As with SDL_mixer on the desktop, the pitch argument is only recorded for
// the observer; every effect plays at its recorded speed.
#include "engine/SoundEffects.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/ProgramSettings.h"

namespace eng {

namespace {

// clang-format off
// The page's audio context and its decoded effects, on the object of
// `Module` the program names (ProgramSettings::pageAudioObject). False when
// the browser has no Web Audio.
EM_JS(bool, openAudioContext, (const char* object), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    const name = UTF8ToString(object);
    if (!Module[name]) {
        const context = new Context();
        Module[name] = { context: context, effects: {}, plays: 0 };
        const resume = function () { if (context.state !== "running") context.resume(); };
        for (const type of ["touchstart", "touchend", "mousedown", "keydown"]) {
            window.addEventListener(type, resume, true);
        }
        // A hidden page is silent, and sounds again when it is back.
        document.addEventListener("visibilitychange", function () {
            if (document.hidden) context.suspend(); else resume();
        });
    }
    return true;
});

// Hands a file's bytes to the browser to decode; a play before the decoding
// has ended is dropped.
EM_JS(void, decodeEffect, (const char* object, const char* name, const unsigned char* bytes, int size), {
    const audio = Module[UTF8ToString(object)];
    const key = UTF8ToString(name);
    audio.effects[key] = null;
    audio.context.decodeAudioData(HEAPU8.slice(bytes, bytes + size).buffer).then(
        function (buffer) { audio.effects[key] = buffer; },
        function () { console.error("SoundEffects: the browser cannot decode " + key); });
});

// Plays a decoded effect at `level` (0..1) and `pan` (-1 left .. 1 right);
// a play id, or -1 while it is not decoded.
EM_JS(int, playDecoded, (const char* object, const char* name, bool loop, double level, double pan), {
    const audio = Module[UTF8ToString(object)];
    const buffer = audio.effects[UTF8ToString(name)];
    if (!buffer) return -1;
    const context = audio.context;
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.loop = loop;
    const gain = context.createGain();
    gain.gain.value = level;
    const panner = context.createStereoPanner();
    panner.pan.value = pan;
    source.connect(gain).connect(panner).connect(context.destination);
    source.start();
    return audio.plays++;
});
// clang-format on

const char* audioObject() { return getProgramSettings().pageAudioObject.c_str(); }

}  // namespace

bool SoundEffects::open() {
    if (triedOpen_) return deviceOpen_;
    if (!deviceWanted_) return false;
    triedOpen_ = true;
    deviceOpen_ = openAudioContext(audioObject());
    if (!deviceOpen_) log("SoundEffects: the browser has no Web Audio, running silent");
    return deviceOpen_;
}

// The page keeps its context and decoded effects for as long as it lives.
void SoundEffects::close() {
    chunks_.clear();
    deviceOpen_ = false;
    triedOpen_ = false;
}

bool SoundEffects::preloadEffect(const std::string& fileName) {
    open();
    auto known = chunks_.find(fileName);
    if (known != chunks_.end()) return known->second != nullptr;
    const std::string path = Files::getInstance().fullPathForFilename(fileName);
    if (path.empty()) {
        log("SoundEffects: cannot find %s", fileName.c_str());
        chunks_[fileName] = nullptr;
        return false;
    }
    if (!deviceOpen_) return true;
    std::string bytes;
    const bool read = Files::getInstance().getContents(path, bytes);
    // A failure is remembered too, so a missing sound logs once, not on every play.
    auto& entry = *chunks_.emplace(fileName, nullptr).first;
    if (!read || bytes.empty()) {
        log("SoundEffects: cannot read %s", fileName.c_str());
        return false;
    }
    decodeEffect(audioObject(), fileName.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<int>(bytes.size()));
    // The page keeps the effect under its name.
    entry.second = const_cast<char*>(entry.first.c_str());
    return true;
}

int SoundEffects::playEffect(const std::string& fileName, bool loop, float pitch, float pan,
                             float gain) {
    if (observer_) observer_(PlayedEffect{fileName, volume_, loop, pitch, pan, gain});
    if (!preloadEffect(fileName) || !deviceOpen_) return -1;
    const float level = std::clamp(gain, 0.0f, 1.0f) * volume_;
    return playDecoded(audioObject(), fileName.c_str(), loop, level, std::clamp(pan, -1.0f, 1.0f));
}

}  // namespace eng

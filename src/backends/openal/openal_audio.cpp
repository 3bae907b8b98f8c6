/*
 * Plays clips through OpenAL by giving every started sound a source of its own, while sounds of
 * the same clip share one buffer. Start fetches or makes the buffer, sets up the source and files
 * it under a new voice number, by which IsPlaying and Release find it again. A voice holds its
 * clip, and a buffer is dropped once its clip has expired, so a buffer outlives the sources that
 * read it. Finished sounds keep their source until Release or the destructor. When Open fails no
 * context is left, and Start then answers 0. Calls that touch OpenAL objects first make this
 * backend's context current.
 */
#include "backends/openal/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
// OpenAL Soft's extensions give the loopback device tests read; emscripten's OpenAL has none.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define HUELEAF_OPENAL_LOOPBACK 1
#endif

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/log.h"

namespace hueleaf {

struct OpenALAudio::State {
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;  // expired: the clip is gone and no voice plays it
        ALuint id = 0;
    };
    struct Voice {
        ALuint source = 0;
        AudioClipRef clip;  // keeps the clip (and so its buffer) alive while the source may read it
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
#if defined(HUELEAF_OPENAL_LOOPBACK)
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif
    // Keyed by address without holding the clip, so an entry may outlive its clip; BufferFor
    // therefore checks the weak reference before it trusts a match.
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::unordered_map<AudioVoice, Voice> voices;
    // Starts at 1 because 0 is what Start returns for a sound that did not play.
    AudioVoice nextVoice = 1;

    bool Live() const {
        return context != nullptr;
    }

    // Several backends may live in one process (tests); OpenAL has one current context.
    void MakeCurrent() const {
        if (context != nullptr && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    void Open(const OpenALSettings& settings);
    void Close();
    ALuint BufferFor(const AudioClipRef& clip);
    void DropUnusedBuffers();
};

namespace {

// The one line a machine without sound gets.
void SaySilent(std::string_view why) {
    Log::Warning("No sound: " + std::string(why) + "; the game runs silent");
}

}  // namespace

void OpenALAudio::State::Open(const OpenALSettings& settings) {
    if (settings.loopback) {
#if defined(HUELEAF_OPENAL_LOOPBACK)
        // Asked of the null device, since no device is open yet; the two functions below are
        // looked up the same way.
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
            SaySilent("OpenAL has no loopback device");
            return;
        }
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback == nullptr || renderSamples == nullptr) {
            SaySilent("OpenAL's loopback functions are missing");
            return;
        }
        device = openLoopback(nullptr);
        loopback = device != nullptr;
#else
        SaySilent("this OpenAL has no loopback device");
        return;
#endif
    } else {
        device = alcOpenDevice(settings.deviceName.empty() ? nullptr : settings.deviceName.c_str());
    }
    if (device == nullptr) {
        SaySilent(settings.deviceName.empty()
                      ? "no sound device could be opened"
                      : "sound device \"" + settings.deviceName + "\" could not be opened");
        return;
    }

    std::vector<ALCint> attributes;
#if defined(HUELEAF_OPENAL_LOOPBACK)
    // The list is made of key and value pairs. A rate under 8000 is raised, so 4000 asks for 8000.
    if (loopback) {
        // Float output with no limiter and no HRTF, so tests read the mix as it is.
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_FLOAT_SOFT,
                      ALC_FREQUENCY,
                      std::max(settings.loopbackRate, 8000),
                      ALC_HRTF_SOFT,
                      ALC_FALSE,
                      ALC_OUTPUT_LIMITER_SOFT,
                      ALC_FALSE};
    }
#endif
    // The zero ends the list; for an ordinary device it is the whole list, which leaves the
    // settings to OpenAL.
    attributes.push_back(0);
    context = alcCreateContext(device, attributes.data());
    // The context may exist yet fail to become current; Close handles both cases and leaves the
    // context null, so Live answers false.
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        SaySilent("the sound device refused a context");
        Close();
        return;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    Log::Info(std::string("Sound device: ") + (name != nullptr ? name : "?") +
              (loopback ? " (loopback)" : ""));
}

void OpenALAudio::State::Close() {
    if (context != nullptr) {
        MakeCurrent();
        // Sources go before buffers, because OpenAL refuses to delete a buffer that is still
        // attached to a source.
        for (auto& [id, voice] : voices) {
            alSourceStop(voice.source);
            alDeleteSources(1, &voice.source);
        }
        voices.clear();
        for (auto& [key, buffer] : buffers) alDeleteBuffers(1, &buffer.id);
        buffers.clear();
        // A context must not be current when it is destroyed. Another backend in the process gets
        // its own back at its next MakeCurrent.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    if (device != nullptr) {
        alcCloseDevice(device);
        device = nullptr;
    }
}

// Needs this backend's context to be current. An expired clip means no voice holds it, so no
// source in the table still has the buffer attached.
void OpenALAudio::State::DropUnusedBuffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.id);
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the clip's buffer, uploading the samples at first use, or 0 on failure, in which case
// nothing is stored and a later call tries again. The caller has checked that the clip is not null
// and has one or two channels.
ALuint OpenALAudio::State::BufferFor(const AudioClipRef& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end()) {
        // A clip at the address of a freed one is a different clip.
        if (it->second.clip.lock() == clip) return it->second.id;
        alDeleteBuffers(1, &it->second.id);
        buffers.erase(it);
    }
    // OpenAL keeps an error until it is read, so an older one is cleared here lest the check below
    // blame this call for it.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("Sound \"" + clip->name + "\": OpenAL cannot make a buffer");
        return 0;
    }
    const ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // Counts single samples, not frames: 1000 stereo frames are 2000 values, or 4000 bytes.
    const size_t values = clip->FrameCount() * static_cast<size_t>(clip->channels);
    alBufferData(id, format, clip->samples.data(), static_cast<ALsizei>(values * sizeof(int16_t)),
                 clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("Sound \"" + clip->name + "\": OpenAL refused its samples");
        alDeleteBuffers(1, &id);
        return 0;
    }
    buffers[clip.get()] = Buffer{clip, id};
    return id;
}

OpenALAudio::OpenALAudio(const OpenALSettings& settings) : state_(std::make_unique<State>()) {
    state_->Open(settings);
}

OpenALAudio::~OpenALAudio() {
    state_->Close();
}

bool OpenALAudio::HasOutput() const {
    return state_->Live();
}

AudioVoice OpenALAudio::Play(const AudioClipRef& clip, float volume, float pitch) {
    return Start(clip, volume, pitch, false);
}

AudioVoice OpenALAudio::PlayLooped(const AudioClipRef& clip, float volume) {
    return Start(clip, volume, 1.0f, true);
}

AudioVoice OpenALAudio::Start(const AudioClipRef& clip, float volume, float pitch, bool loop) {
    State& s = *state_;
    if (!s.Live() || !clip || clip->Empty() || (clip->channels != 1 && clip->channels != 2)) return 0;
    s.MakeCurrent();
    s.DropUnusedBuffers();
    const ALuint buffer = s.BufferFor(clip);
    if (buffer == 0) return 0;

    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("Sound \"" + clip->name + "\" not played: no OpenAL source left (" +
                     std::to_string(s.voices.size()) + " sounding)");
        return 0;
    }
    // A flat, non-positional sound: at the listener, no distance attenuation.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Gain may not be negative, so a volume of -0.5 plays at 0. Pitch must be above zero, so 0 or
    // less falls back to 1.
    alSourcef(source, AL_GAIN, std::max(volume, 0.0f));
    alSourcef(source, AL_PITCH, pitch > 0.0f ? pitch : 1.0f);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
    // One check covers all the source calls above, as the first error stays until read.
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("Sound \"" + clip->name + "\": OpenAL could not start it");
        alDeleteSources(1, &source);
        return 0;
    }
    // The number is taken only after the sound has started, so a failed start uses none up.
    const AudioVoice voice = s.nextVoice++;
    s.voices.emplace(voice, State::Voice{source, clip});
    return voice;
}

void OpenALAudio::Release(AudioVoice voice) {
    State& s = *state_;
    auto it = s.voices.find(voice);
    // Voice 0 and voices already released end here, so releasing twice does nothing.
    if (it == s.voices.end()) return;
    s.MakeCurrent();
    alSourceStop(it->second.source);
    alDeleteSources(1, &it->second.source);
    // Erased before the sweep: if this voice held the last reference to its clip, the buffer is
    // freed in the same call.
    s.voices.erase(it);
    s.DropUnusedBuffers();
}

bool OpenALAudio::IsPlaying(AudioVoice voice) const {
    const State& s = *state_;
    auto it = s.voices.find(voice);
    if (it == s.voices.end()) return false;
    s.MakeCurrent();
    // Preset so that a failed query reads as not playing.
    ALint state = AL_STOPPED;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool OpenALAudio::RenderLoopback(std::span<float> out) {
    State& s = *state_;
    if (!s.loopback || !s.Live()) return false;
#if defined(HUELEAF_OPENAL_LOOPBACK)
    s.MakeCurrent();
    // Two floats make a frame: 512 floats ask for 256 frames, and an odd last float is left as it
    // was.
    s.renderSamples(s.device, out.data(), static_cast<ALCsizei>(out.size() / 2));
    return true;
#else
    (void)out;
    return false;
#endif
}

// Includes sounds that have ended but were not released.
int OpenALAudio::SourceCount() const {
    return static_cast<int>(state_->voices.size());
}

// May include buffers of expired clips until the next Start or Release sweeps them.
int OpenALAudio::BufferCount() const {
    return static_cast<int>(state_->buffers.size());
}

std::unique_ptr<IAudio> CreateOpenALAudio(const OpenALSettings& settings) {
    return std::make_unique<OpenALAudio>(settings);
}

}  // namespace hueleaf

// Putting the instruments in the state the song would have left them in:
// patch caching on devices that support it, the General MIDI and GS resets
// at the song start, and the chase of programs, controllers, aftertouch,
// channel pressure and pitch bend up to the song position. Also the
// messages sent on demand: auditions, mixer controls, track and pattern
// settings. All of it runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

namespace tessera {
struct DrumRecord;
}

namespace tessera::engine {

struct Engine;

inline constexpr std::array<uint8_t, 6> kGmSystemOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
inline constexpr std::array<uint8_t, 11> kGsReset{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                                  0x00, 0x7F, 0x00, 0x41, 0xF7};
inline constexpr uint32_t kResetWaitMs = 150;

// The output ports that some track in use refers to.
std::array<bool, 16> UsedPorts(const Engine& engine);

// Patch caching, then (when chase events is on, or forced) the resets and
// the chase at the song position. With send false nothing is sent but the
// chased controllers still reach the mixer. False when memory ran short.
bool SendInstrumentState(Engine& engine, bool send, bool forceChase = false);

// Asks the caching devices among the used ports for the song's patches and
// drum keys; returns the number of devices asked (0: none caches).
int CacheSongPatches(Engine& engine);

// A note clicked or drawn in an editor, played on the open pattern's track
// (the current track when none is open): on, a two-tick pause, off.
void AuditionNote(Engine& engine, uint8_t status, uint8_t note, uint8_t velocity);
// A drum from the drum editor or the computer keyboard, unless it is muted.
void AuditionDrum(Engine& engine, const DrumRecord& drum);

// A mixer control's message on the mixer output port: (status | channel,
// data1, value), or (status | channel, value) without a first data byte
// (0xFF); nothing for status type 0xFF.
void SendMixerMessage(Engine& engine, uint8_t statusType, uint8_t channel, uint8_t data1,
                      uint8_t value);
void MixerAllNotesOff(Engine& engine, uint8_t channel);

// A pattern's set values after its settings changed, on its track's port
// and its effective channel; nothing when it or its track is muted or it
// has no channel.
void SendPatternSettings(Engine& engine, int16_t pattern);

}  // namespace tessera::engine

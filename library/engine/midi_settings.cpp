/*
 * Applies what two settings dialogs return to a live engine, and carries out the change of
 * timebase that one of them can ask for. ApplyMidiSettings copies its options under the engine
 * lock, then passes a different timebase to ChangeTimebase. That stops the transport, scales the
 * position and locators, finds the conductor and bar again, and only then asks about the song's
 * own ticks. ApplyPreferences puts Stop and Play around the change of timer period. The other
 * functions map control numbers, scroll positions and status bytes without touching the engine.
 */
#include "engine/midi_settings.h"

#include <algorithm>
#include <cstdlib>

#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/song_position.h"
#include "engine/transport.h"
#include "model/conductor.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera::engine {
namespace {

// Both timebases are multiples of 8, which keeps the products in range.
int32_t Rescaled(int32_t tick, int32_t newTimebase, int32_t oldTimebase) {
  // The division drops the fraction: tick 101 from 480 to 192 gives 101 * 24 / 60 = 40. The
  // divisor is held at 1 or more, so an old timebase below 8 cannot divide by zero.
  int64_t scaled = int64_t(tick) * (newTimebase / 8) / std::max(oldTimebase / 8, 1);
  return int32_t(std::clamp<int64_t>(scaled, 0, kMaxScaledPosition));
}

void RefindPosition(Engine& e) {
  // One lock spans both steps, so no tick runs between the conductor's new place and the bar and
  // beat computed for it.
  InterruptsOff off(*e.song);
  RefindConductor(e);
  ComputeBarBeatTick(e.pos, *e.song, e.pos.songPosition);
}

}  // namespace

bool ValidTimebase(int timebase) { return TimebaseControl(timebase) >= 0; }

int TimebaseControl(int timebase) {
  for (int i = 0; i < kTimebaseCount; ++i)
    if (kTimebases[size_t(i)] == timebase) return kFirstTimebaseControl + i;
  return -1;
}

int TimebaseOfControl(int control) {
  int i = control - kFirstTimebaseControl;
  return i >= 0 && i < kTimebaseCount ? kTimebases[size_t(i)] : -1;
}

bool FilteredOut(const MidiSettings& settings, uint8_t status) {
  if (status == 0xF0) return settings.messageFilters[kFilterSysex];
  // Above 0xEF the low four bits are not a channel, so the channel filters must not be applied
  // there.
  if (status < 0x80 || status > 0xEF) return false;
  // 0x8n and 0x9n share kind 0. From 0xA0 on, the high four bits count upwards: 0xB0 gives 11 - 10
  // + 1 = 2, the controllers, and 0xE0 gives 5, pitch bend.
  int kind = status < 0xA0 ? kFilterNotes : (status >> 4) - 0x0A + kFilterAftertouch;
  return settings.messageFilters[size_t(kind)] || settings.channelFilters[status & 0x0F];
}

void ApplyMidiSettings(Transport& transport, MidiSettings& stored, const MidiSettings& chosen,
                       int timebaseControl) {
  Engine& e = *transport.engine;
  {
    // The lock covers the copying only. ChangeTimebase below takes it for itself and may wait for
    // the user's answer, which must not happen with the lock held.
    InterruptsOff off(*e.song);
    stored = chosen;
    e.options.resetControllersOnStop = chosen.resetControllersOnStop;
    e.options.killNotesOnCycle = chosen.killNotesOnCycle;
    e.options.chaseEvents = chosen.chaseEvents;
    if (transport.recorder.applyInputSettings) transport.recorder.applyInputSettings(chosen);
  }
  int timebase = TimebaseOfControl(timebaseControl);
  if (timebase > 0 && timebase != e.song->settings.timebase)
    ChangeTimebase(transport, int16_t(timebase));
}

TimebaseChange ChangeTimebase(Transport& transport, int16_t newTimebase) {
  Engine& e = *transport.engine;
  Song& song = *e.song;
  int16_t oldTimebase = song.settings.timebase;
  if (!ValidTimebase(newTimebase) || newTimebase == oldTimebase) return TimebaseChange::Unchanged;
  // A song that plays stops as the Stop button stops it. One only armed
  // for its master is stopped too, since its tracks were sought in old
  // ticks, but keeps its place and is armed again as it was.
  bool active = e.active != ActiveState::Stopped;
  // Both flags are read before Stop, as they describe the transport at the moment the change was
  // asked for.
  bool armedToRecord = ArmedWaiting(transport) && transport.run.load() == RunState::Record;
  bool rearm =
      TransportEngaged(transport) && transport.syncOn && (transport.resumeArmed || !active);
  Stop(transport, {active, false, false});

  {
    InterruptsOff off(song);
    SongSettings& s = song.settings;
    e.pos.songPosition = Rescaled(e.pos.songPosition, newTimebase, oldTimebase);
    s.leftLocator = Rescaled(s.leftLocator, newTimebase, oldTimebase);
    s.rightLocator = Rescaled(s.rightLocator, newTimebase, oldTimebase);
    // The new timebase has to be in the settings before the bar lengths are rebuilt from the song,
    // and in the timing before ComputeTickTiming. The three positions above use the saved old
    // value, so each is scaled exactly once.
    s.timebase = newTimebase;
    RebuildBarLengths(song);
    e.timing.timebase = newTimebase;
    if (song.conductor.conductorOn && e.pos.songPosition == 0) {
      e.timing.tempo = TempoAtSongStart(song);
      e.timing.tempo100 = e.timing.tempo * 100;
    }
    ComputeTickTiming(e.timing);
  }
  RefindPosition(e);
  transport.repaintAll = true;
  transport.forceRedraw = true;

  TimebaseChange result = TimebaseChange::PositionsOnly;
  // The question comes after the positions are consistent in the new timebase, with the lock
  // released. Answering no leaves the song's ticks as they are.
  if (AskYesNo(msg::kTimebaseChanged, {})) {
    if (RescaleSongToTimebase(song, newTimebase, oldTimebase)) {
      result = TimebaseChange::SongRescaled;
      if (transport.clearUndo) transport.clearUndo();
      // Rescaling moves the song's ticks, so the conductor place found before the question no
      // longer holds.
      RefindPosition(e);
      transport.repaintAll = true;
    } else {
      result = TimebaseChange::RescaleRefused;
    }
  }
  if (rearm) StartAgain(transport, armedToRecord);
  return result;
}

int PreferencesPosition(int32_t periodMs) {
  int best = 0;
  // The strict comparison keeps the lower position on a tie: a period of 9 is 1 away from both 8
  // and 10 and gives position 4. A period of 50 gives the last position, 10.
  for (int i = 1; i < kPreferencePositions; ++i)
    if (std::abs(kPeriodTable[size_t(i)] - periodMs) <
        std::abs(kPeriodTable[size_t(best)] - periodMs))
      best = i;
  return best;
}

int ScrollPreferences(int position, ScrollAction action, int thumb) {
  switch (action) {
    case ScrollAction::LineLeft:
      position -= 1;
      break;
    case ScrollAction::LineRight:
      position += 1;
      break;
    case ScrollAction::PageLeft:
      position -= 5;
      break;
    case ScrollAction::PageRight:
      position += 5;
      break;
    case ScrollAction::Home:
      position = 0;
      break;
    case ScrollAction::End:
      position = kPreferencePositions - 1;
      break;
    case ScrollAction::Thumb:
      position = thumb;
      break;
  }
  // The steps above may leave the range; a page right from 8 makes 13 and ends at 10.
  return std::clamp(position, 0, kPreferencePositions - 1);
}

void ApplyPreferences(Transport& transport, bool copyPatternsAsParents, int position) {
  Engine& e = *transport.engine;
  position = std::clamp(position, 0, kPreferencePositions - 1);
  // Remembered before Stop, because it decides whether Play follows once the timer runs at its new
  // period.
  bool engaged = TransportEngaged(transport);
  // The song goes on where it stands: this stop is not the user's.
  if (engaged) Stop(transport, {false, false, true});
  e.song->prefs.copyPatternsAsParents = copyPatternsAsParents;
  SetTimerPeriod(e, kPeriodTable[size_t(position)], kResolutionTable[size_t(position)]);
  if (engaged) Play(transport);
}

}  // namespace tessera::engine

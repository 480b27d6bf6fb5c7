/*
 * Turns the transport's state into display texts, button states and grayed commands, and reports
 * which of them changed since the last update. TransportUiUpdate serves pending requests, takes a
 * view from ViewTransport, compares it with the TransportShown the caller passes and stores the
 * new values there. It then drains the mixer ring and ages the track lights. ViewTransport by
 * itself neither serves requests nor touches the stored values.
 */
#include "engine/transport_view.h"

#include <cstdio>

#include "engine/play_state.h"
#include "model/conductor.h"
#include "model/message_ids.h"
#include "model/musical_time.h"
#include "model/string_table.h"

namespace tessera::engine {
namespace {

std::string Printf(const char* format, int a, int b, int c = 0, int d = 0) {
  char text[48];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

std::string FormatBarBeatTick(int32_t bar, int32_t beat, int32_t tick) {
  return Printf("%d:%02d:%03d", int(bar % 10000), int(beat), int(tick));
}

// Packs the buttons into bits 0 to 11 by list position. The initial 0xFFFFFFFF in TransportShown
// cannot match such a value, so a display's first update redraws the buttons.
uint32_t ButtonBits(const TransportButtons& b) {
  const bool bits[] = {b.rewind,    b.fastForward, b.stop,  b.play,   b.record,    b.sync,
                       b.metronome, b.cycle,       b.punch, b.follow, b.conductor, b.editSolo};
  uint32_t value = 0;
  for (size_t i = 0; i < std::size(bits); ++i) value |= uint32_t(bits[i]) << i;
  return value;
}

bool Changed(std::string& shown, const std::string& now) {
  if (shown == now) return false;
  shown = now;
  return true;
}

// Empties the ring; when a control occurs more than once, the last value wins. The changed mark
// stays set even if the value comes back: 64, 70, 64 still reports a change.
void DrainMixer(Transport& t, TransportShown& shown, TransportUpdate& u) {
  MixerEntry m;
  while (PopMixerEntry(t.engine->mixer, m)) {
    if (m.channel >= 16 || m.control >= kMixerControls) continue;
    int16_t& value = shown.mixerValues[m.channel][m.control];
    if (value == m.value) continue;
    value = m.value;
    u.mixerChanged[m.channel][m.control] = true;
    u.mixerAnyChanged = true;
  }
  u.mixerValues = shown.mixerValues;
}

// Activity sets the hold to 8 and each quiet update takes one off, so a light stays on for the
// update that saw the activity and seven more, then reports its change to off.
void UpdateLights(Transport& t, TransportShown& shown, TransportUpdate& u) {
  Engine& e = *t.engine;
  const Song& song = *e.song;
  for (int16_t track = 0; track < kTrackCount; ++track) {
    uint8_t& hold = shown.lightHold[size_t(track)];
    bool wasOn = hold > 0;
    if (song.tracks[size_t(track)].inUse && TakeActivity(e, track) != 0)
      hold = kLightHoldUpdates;
    else if (hold > 0)
      --hold;
    u.lightOn[size_t(track)] = hold > 0;
    u.lightChanged[size_t(track)] = (hold > 0) != wasOn;
  }
}

}  // namespace

TransportShown::TransportShown() {
  // -1 stands for not shown yet, so the first other value from the ring counts as a change.
  for (auto& channel : mixerValues) channel.fill(-1);
}

std::string FormatPosition(const Song& song, int32_t ticks) {
  PositionState pos;
  ComputeBarBeatTick(pos, song, ticks);
  return FormatBarBeatTick(pos.bar, pos.beatInBar, pos.tickInBeat);
}

std::string FormatTimeCode(const TimeCode& time) {
  return Printf("%02d:%02d:%02d:%02d", time.hours, time.minutes, time.seconds, time.frames);
}

std::string FormatTimeSignature(int timeSig) {
  TimeSignature sig = TimeSigTable(timeSig);
  return Printf("%2d / %2d", sig.numerator, sig.denominator);
}

const char* AutoReturnText(AutoReturn mode) {
  switch (mode) {
    case AutoReturn::ToZero:
      return StringText(msg::kAutoReturnZeroText);
    case AutoReturn::ToStart:
      return StringText(msg::kAutoReturnLastStartText);
    case AutoReturn::Off:
      break;
  }
  return StringText(msg::kAutoReturnOffText);
}

const char* RecordModeText(bool overdub) {
  return StringText(overdub ? msg::kRecordModeOverdubText : msg::kRecordModeReplaceText);
}

TransportView ViewTransport(Transport& t) {
  Engine& e = *t.engine;
  const Song& song = *e.song;
  PositionSnapshot p = ReadPosition(e);
  ActiveState active = ActiveOf(e);
  RunState run = t.run.load();
  // While winding or showing a cue, the position, time code and marker follow the cue instead of
  // the playing position.
  bool cue = t.winding || t.cueShown;
  int32_t shown = cue ? t.cuePosition : p.songPosition;

  TransportView v;
  v.songPosition = cue ? FormatPosition(song, shown) : FormatBarBeatTick(p.bar, p.beat, p.tick);
  v.timeCode = FormatTimeCode(t.sync.ticksToTimeCode ? t.sync.ticksToTimeCode(shown) : TimeCode{});
  v.leftLocator = FormatPosition(song, song.settings.leftLocator);
  v.rightLocator = FormatPosition(song, song.settings.rightLocator);
  // Rounds hundredths to the nearest whole: 12049 shows 120 and 12050 shows 121. The trailing 0
  // only fills Printf's second value.
  v.tempo = Printf("%3d", (p.tempo100 + 50) / 100, 0);
  v.timeSignature = FormatTimeSignature(p.timeSig);
  v.autoReturnText = AutoReturnText(t.autoReturn);
  v.recordModeText = RecordModeText(e.options.overdub);

  TransportButtons& b = v.buttons;
  b.rewind = t.winding && t.windDirection == WindDirection::Rewind;
  b.fastForward = t.winding && t.windDirection == WindDirection::FastForward;
  b.stop = run == RunState::Stopped;
  b.play = run == RunState::Play;
  b.record = run == RunState::Record;
  b.sync = t.syncOn;
  b.metronome = e.options.metronome;
  b.cycle = e.options.cycle;
  b.punch = t.punch;
  b.follow = t.follow;
  b.conductor = song.conductor.conductorOn;
  b.editSolo = e.options.editSolo;

  TransportGrayed& g = v.grayed;
  bool running = active != ActiveState::Stopped;
  g.fileCommands = t.fileCommandsGrayed;
  g.play = CountInRunning(*t.metronome);
  g.goToEnd = running;
  g.returnToZero = SlavedToClock(t) && running;
  g.wind = (SlavedToClock(t) && running) || (t.syncOn && active == ActiveState::Recording);
  g.sync = running;
  g.timeSignature = song.conductor.conductorOn;
  g.conductorOff = song.conductor.conductorOn && song.conductor.conductorWindowOpen;
  // Without a record track punch can still be switched off, just not on.
  g.punch = !t.punch && song.selection.recordTrack < 0;

  v.markerPosition = shown;
  v.followScrolls = t.follow && (running || t.winding);
  return v;
}

TransportUpdate TransportUiUpdate(Transport& t, TransportShown& shown, const UiUpdateInput& input) {
  TransportUpdate u;
  // A nested call gets a view only: requests, redraw flags and stored values are left to the outer
  // update.
  if (shown.inUpdate) {
    u.view = ViewTransport(t);
    return u;
  }
  shown.inUpdate = true;
  Engine& e = *t.engine;

  // Requests come first so that the view shows their effect.
  ServedRequests served = ServeTransportRequests(t);
  u.stopped = served.stopped;
  u.countIn = served.countIn;

  u.view = ViewTransport(t);
  const TransportView& v = u.view;
  bool all = t.forceRedraw;
  t.forceRedraw = false;
  // Changed stands before the || because the stored text must be renewed in a forced redraw too.
  u.redrawPosition = Changed(shown.position, v.songPosition) || all;
  u.redrawTimeCode = Changed(shown.timeCode, v.timeCode) || all;
  // Both locators are compared before the ||; short-circuiting would leave the right one's stored
  // text old.
  bool left = Changed(shown.left, v.leftLocator);
  bool right = Changed(shown.right, v.rightLocator);
  u.redrawLocators = left || right || all;
  // Compares hundredths, so a change from 12010 to 12020 redraws although both show 120.
  int32_t tempo100 = ReadPosition(e).tempo100;
  u.redrawTempo = tempo100 != shown.tempo100 || all;
  shown.tempo100 = tempo100;
  u.redrawTimeSignature = Changed(shown.timeSig, v.timeSignature) || all;
  uint32_t buttons = ButtonBits(v.buttons);
  u.redrawButtons = u.redrawButtons || u.stopped || buttons != shown.buttons || all;
  shown.buttons = buttons;
  u.moveMarkers = !input.userDragging;

  DrainMixer(t, shown, u);
  UpdateLights(t, shown, u);
  u.repaintAll = t.repaintAll;
  t.repaintAll = false;

  e.update.CountDownHoldOff();
  if (input.positionMessage) e.update.Done();
  shown.inUpdate = false;
  return u;
}

}  // namespace tessera::engine

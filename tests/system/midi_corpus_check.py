#!/usr/bin/python3
"""Checks the MIDI import against an independent decoder.

For every .mid/.midi file in the corpus folder, runs `tessera-cli dump FILE`
and compares the loaded song with what mido reads from the same file, after
applying the import's own rules: tracks that store nothing are not made,
settings captured into a track are not events, reset messages at a track's
head are not events, notes are paired first-on to first-off per key and
channel, and times are scaled to the song's timebase.

Usage: midi_corpus_check.py TESSERA_CLI CORPUS_DIR
Exits 0 when every file matches, 1 otherwise, 77 (skipped) when the corpus
folder does not exist.
"""

import json
import os
import subprocess
import sys

SKIP = 77
TIMEBASES = (48, 72, 96, 120, 144, 168, 192, 224, 240, 384, 480, 720)
CONDUCTOR_END = 0x7FFFFF
MAX_LENGTH = 0xFFFF
GM_RESET = (0x7E, 0x7F, 0x09, 0x01)
GS_RESET = (0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41)
CAPTURED_CONTROLLERS = {0: "bank", 7: "volume", 10: "pan", 91: "reverb", 93: "chorus"}
CHANNEL_TYPES = {"note_on", "note_off", "control_change", "program_change", "pitchwheel",
                 "aftertouch", "polytouch"}


def timebase_for(division):
    if division in TIMEBASES:
        return division
    return 48 if division < 48 else 192


def time_sig_index(numerator, denominator):
    if denominator == 2:
        return 0 if numerator == 2 else -1
    if not 1 <= numerator <= 15:
        return -1
    if denominator == 4:
        return numerator - 1 if numerator >= 2 else -1
    if denominator == 8:
        return numerator + 14
    if denominator == 16:
        return numerator + 29
    return -1


class Conductor:
    """The import's rules for tempo, time and key signature events."""

    def __init__(self):
        self.tempo, self.time_sig, self.key = [], [], []
        self.last_tempo = None

    @staticmethod
    def _same_time_or_append(entries, time, value, limit):
        for entry in entries:
            if entry[0] == time:
                entry[1] = value
                return
        if len(entries) < limit:
            entries.append([time, value])

    def add_tempo(self, time, micros):
        if micros == 0:
            return
        bpm = min(max((60000000 + micros // 2) // micros, 8), 250)  # the nearest whole BPM
        for entry in self.tempo:
            if entry[0] == time:
                entry[1] = bpm
                self.last_tempo = bpm
                return
        if bpm == self.last_tempo or len(self.tempo) >= 999:
            return
        self.tempo.append([time, bpm])
        self.last_tempo = bpm

    def add_time_sig(self, time, numerator, denominator):
        if len(self.time_sig) >= 199:
            return
        # The file stores the power of two; only 2, 8 and 16 are read, all else is 4.
        denominator = denominator if denominator in (2, 8, 16) else 4
        index = time_sig_index(numerator, denominator)
        if index >= 0:
            self._same_time_or_append(self.time_sig, time, index, 199)

    def add_key(self, time, sharps):
        if len(self.key) >= 199 or not -7 <= sharps <= 7:
            return
        self._same_time_or_append(self.key, time, sharps if sharps >= 0 else 7 - sharps, 199)

    @staticmethod
    def finished(entries, scale, default):
        scaled = [[scale(t), v] for t, v in entries if scale(t) < CONDUCTOR_END]
        scaled.sort(key=lambda e: e[0])  # stable, as the import's sort
        return scaled or [[0, default]]


def pair_notes(items):
    """Pattern events from a track's stored messages: notes get lengths from
    the first matching note-off after them (first on, first off)."""
    pending = {}
    out = []
    for at, (time, msg) in enumerate(items):
        kind = msg.type
        if kind == "note_on" and msg.velocity > 0:
            event = {"t": time, "kind": "note", "channel": msg.channel, "key": msg.note,
                     "velocity": msg.velocity, "length": 0}
            pending.setdefault((msg.channel, msg.note), []).append(event)
            out.append(event)
        elif kind in ("note_off", "note_on"):
            queue = pending.get((msg.channel, msg.note))
            if queue:
                event = queue.pop(0)
                event["length"] = min(max(time - event["t"], 1), MAX_LENGTH)
        elif kind == "control_change":
            out.append({"t": time, "kind": "controller", "channel": msg.channel,
                        "controller": msg.control, "value": msg.value})
        elif kind == "program_change":
            out.append({"t": time, "kind": "program", "channel": msg.channel,
                        "program": msg.program})
    return out


def imported_tracks(mid):
    """The tracks the import makes of a file mido has read, by the import's
    rules: a track of one channel claims it (first come), the program and the
    captured controllers before its first note become its settings, and a
    track that stores nothing is not made. Returns the tracks (channel 0..15
    or None, the settings with the controllers' own values, the kept (file
    tick, message) items, the track's texts, the end tick), whether a GM or
    GS reset began a track, and the conductor's (file tick, message) events
    in file order."""
    claimed = set()
    tracks = []
    resets = {"gm": False, "gs": False}
    conductor = []
    for mido_track in mid.tracks:
        time_now = 0
        capture = mid.type != 0
        head = True
        used = set()
        settings = {}
        items = []  # (time, message, captured)
        events = 0
        names = {}
        for msg in mido_track:
            time_now += msg.time
            kind = msg.type
            if kind == "end_of_track":
                break
            if kind in CHANNEL_TYPES:
                used.add(msg.channel)
                captured = False
                if capture and msg.channel not in claimed:
                    if kind in ("note_on", "note_off"):
                        capture = head = False
                    elif kind == "program_change" and "program" not in settings:
                        settings["program"] = msg.program
                        captured = True
                    elif kind == "control_change" and msg.control in CAPTURED_CONTROLLERS:
                        name = CAPTURED_CONTROLLERS[msg.control]
                        if name not in settings:
                            settings[name] = msg.value
                            captured = True
                items.append((time_now, msg, captured))
                events += 1
            elif kind == "sysex":
                data = tuple(msg.data)
                if head and data in (GM_RESET, GS_RESET):
                    resets["gm" if data == GM_RESET else "gs"] = True
                else:
                    items.append((time_now, msg, False))
                    events += 1
            elif kind in ("set_tempo", "time_signature", "key_signature"):
                conductor.append((time_now, msg))
            elif kind in ("text", "track_name", "instrument_name"):
                names[kind] = (msg.text if kind == "text" else msg.name)[:20]
        channel = next(iter(used)) if len(used) == 1 else None
        apply = channel is not None and channel not in claimed
        if apply:
            kept = [(t, m) for t, m, c in items if not c]
            events -= len(items) - len(kept)
        else:
            kept = [(t, m) for t, m, c in items]
            settings = {}
        if events == 0 and not (apply and settings):
            continue
        if apply:
            claimed.add(channel)
        tracks.append({"channel": channel, "settings": settings, "items": kept, "names": names,
                       "end_time": time_now + 1})
    return tracks, resets, conductor


def expected_song(mid):
    """The song the import should make of a file mido has read."""
    division = mid.ticks_per_beat
    timebase = timebase_for(division)

    def scale(t):
        return t * timebase // division

    imported, _, conductor_events = imported_tracks(mid)
    conductor = Conductor()
    for time, msg in conductor_events:
        if msg.type == "set_tempo":
            conductor.add_tempo(time, msg.tempo)
        elif msg.type == "time_signature":
            conductor.add_time_sig(time, msg.numerator, msg.denominator)
        else:
            import mido.midifiles.meta as meta
            conductor.add_key(time, meta._key_signature_encode[msg.key][0])
    tracks = []
    for track in imported:
        # The song file keeps the pan as an offset from the centre.
        settings = {k: v - 64 if k == "pan" else v for k, v in track["settings"].items()}
        stored = pair_notes(track["items"])
        for e in stored:
            e["t"] = scale(e["t"])
            if e["kind"] == "note":
                e["length"] = min(scale(e["length"]), MAX_LENGTH)
        names = track["names"]
        name = names.get("track_name") or names.get("text") or names.get("instrument_name")
        if name is not None:
            name = name.split("\0")[0]  # a name field ends at its first zero byte
        channel = track["channel"]
        tracks.append({"channel": channel + 1 if channel is not None else 0,
                       "settings": settings, "events": stored, "name": name,
                       "end": scale(track["end_time"])})
    return {
        "timebase": timebase,
        "tempo": Conductor.finished(conductor.tempo, scale, 120),
        "timeSig": Conductor.finished(conductor.time_sig, scale, 3),
        "key": Conductor.finished(conductor.key, scale, 0),
        "tracks": tracks,
    }


def loaded_events(pattern):
    out = []
    for e in pattern["events"]:
        status = e["status"]
        kind, channel = status & 0xF0, status & 0x0F
        t = pattern["start"] + e["t"]
        if status < 0xA0:
            out.append({"t": t, "kind": "note", "channel": channel, "key": e["data"][0],
                        "velocity": e["data"][1], "length": e["length"]})
        elif kind == 0xB0:
            out.append({"t": t, "kind": "controller", "channel": channel,
                        "controller": e["data"][0], "value": e["data"][1]})
        elif kind == 0xC0:
            out.append({"t": t, "kind": "program", "channel": channel, "program": e["data"][0]})
    return out


DEFAULTS = {"program": -1, "bank": -1, "volume": -1, "pan": -65, "reverb": -1, "chorus": -1}


def compare(expected, loaded):
    """The first difference as text, or None."""
    for key in ("timebase",):
        if expected[key] != loaded[key]:
            return f"{key}: expected {expected[key]}, loaded {loaded[key]}"
    for key in ("tempo", "timeSig", "key"):
        if expected[key] != loaded["conductor"][key]:
            return f"conductor {key}: expected {expected[key][:8]}, loaded {loaded['conductor'][key][:8]}"
    if len(expected["tracks"]) != len(loaded["tracks"]):
        return f"tracks: expected {len(expected['tracks'])}, loaded {len(loaded['tracks'])}"
    for number, (want, got) in enumerate(zip(expected["tracks"], loaded["tracks"])):
        where = f"track {number}"
        if want["channel"] != got["channel"]:
            return f"{where} channel: expected {want['channel']}, loaded {got['channel']}"
        for field, default in DEFAULTS.items():
            if want["settings"].get(field, default) != got[field]:
                return f"{where} {field}: expected {want['settings'].get(field, default)}, loaded {got[field]}"
        if want["name"] is not None and want["name"] != got["name"]:
            return f"{where} name: expected {want['name']!r}, loaded {got['name']!r}"
        if len(got["patterns"]) != 1:
            return f"{where}: {len(got['patterns'])} patterns"
        pattern = got["patterns"][0]
        if pattern["end"] != want["end"]:
            return f"{where} end: expected {want['end']}, loaded {pattern['end']}"
        events = loaded_events(pattern)
        for index, (a, b) in enumerate(zip(want["events"], events)):
            if a != b:
                return f"{where} event {index}: expected {a}, loaded {b}"
        if len(want["events"]) != len(events):
            return f"{where} events: expected {len(want['events'])}, loaded {len(events)}"
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    cli, folder = sys.argv[1], sys.argv[2]
    if not os.path.isdir(folder):
        print(f"SKIP: no corpus folder at {folder}")
        return SKIP
    try:
        import mido
    except ImportError:
        print("SKIP: python3-mido is not installed")
        return SKIP
    files = sorted(f for f in os.listdir(folder) if f.lower().endswith((".mid", ".midi")))
    passed, failures = 0, []
    for name in files:
        path = os.path.join(folder, name)
        try:
            mid = mido.MidiFile(path)
        except Exception as error:  # mido refuses: the import must refuse or load, never crash
            run = subprocess.run([cli, "dump", path], capture_output=True)
            if run.returncode in (0, 3):
                print(f"tolerated {name}: mido cannot read it ({error}); tessera-cli exit {run.returncode}")
                passed += 1
            else:
                failures.append(f"{name}: mido cannot read it and tessera-cli exits {run.returncode}")
            continue
        run = subprocess.run([cli, "dump", path], capture_output=True)
        if run.returncode != 0:
            failures.append(f"{name}: tessera-cli exit {run.returncode}: {run.stderr.decode(errors='replace')[:200]}")
            continue
        loaded = json.loads(run.stdout)
        if any(m["id"] == 40 for m in loaded["messages"]):
            failures.append(f"{name}: the import dropped a track that mido reads")
            continue
        difference = compare(expected_song(mid), loaded)
        if difference:
            failures.append(f"{name}: {difference}")
        else:
            passed += 1
    for failure in failures:
        print("FAIL", failure)
    print(f"{passed} of {len(files)} corpus files match")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

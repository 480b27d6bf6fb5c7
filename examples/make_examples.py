#!/usr/bin/env python3
"""Writes the demo material installed with the program: short MIDI files of
our own melodies, the same tunes as songs (through tessera-cli convert) and
the General MIDI patch lists and drum kit (through tessera_make_examples,
which uses the program's own writers).

    examples/make_examples.py OUT_DIR TESSERA_CLI MAKE_EXAMPLES

The output is the same on every run, so examples/ can be checked against it."""
import os
import struct
import subprocess
import sys

TICKS = 96  # per quarter note
NOTE = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def pitch(name):
    """'C4' is 60; 'F#3', 'Bb5'; 'r' is a rest."""
    if name == 'r':
        return None
    value = NOTE[name[0]]
    rest = name[1:]
    while rest and rest[0] in '#b':
        value += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + value


def phrase(text, eighth=TICKS // 2):
    """'C4:2 E4:1 r:1' - note and length in eighths - as (start, key, length)."""
    notes, at = [], 0
    for word in text.split():
        name, length = word.split(':')
        length = int(float(length) * eighth)
        key = pitch(name)
        if key is not None:
            notes.append((at, key, length))
        at += length
    return notes, at


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track_chunk(events):
    """events: (tick, order, bytes); written with delta times and an end."""
    data, now = bytearray(), 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += variable_length(tick - now) + message
        now = tick
    data += b'\x00\xff\x2f\x00'
    return b'MTrk' + struct.pack('>I', len(data)) + bytes(data)


def meta(kind, payload):
    return bytes([0xFF, kind]) + variable_length(len(payload)) + payload


def part_events(name, channel, program, notes, velocity, repeat, span):
    events = [(0, 0, meta(0x03, name.encode('ascii')))]
    if program is not None:
        events.append((0, 1, bytes([0xC0 | channel, program])))
    events.append((0, 1, bytes([0xB0 | channel, 7, 100])))
    for turn in range(repeat):
        base = turn * span
        for start, key, length in notes:
            accent = velocity + (8 if start % (TICKS * 4) == 0 else 0)
            events.append((base + start, 3, bytes([0x90 | channel, key, min(accent, 127)])))
            events.append((base + start + length - 4, 2, bytes([0x80 | channel, key, 64])))
    return events


def write_midi(path, title, tempo_bpm, signature, parts, repeat=2):
    """parts: (name, channel 0-15, program or None, phrase text, velocity)."""
    conductor = [(0, 0, meta(0x03, title.encode('ascii'))),
                 (0, 0, meta(0x51, struct.pack('>I', 60_000_000 // tempo_bpm)[1:])),
                 (0, 0, meta(0x58, bytes([signature[0], {2: 1, 4: 2, 8: 3}[signature[1]], 24, 8])))]
    chunks = [track_chunk(conductor)]
    for name, channel, program, text, velocity in parts:
        notes, span = phrase(text)
        chunks.append(track_chunk(part_events(name, channel, program, notes, velocity, repeat, span)))
    header = b'MThd' + struct.pack('>IHHH', 6, 1, len(chunks), TICKS)
    with open(path, 'wb') as out:
        out.write(header + b''.join(chunks))


# Drum phrases use the General MIDI keys: 36 kick, 38 snare, 42 closed hat,
# 46 open hat, 39 clap, 37 side stick, 49 crash.
KICK, SNARE, HAT, OPEN, CLAP, STICK, CRASH = 'C2', 'D2', 'F#2', 'A#2', 'D#2', 'C#2', 'C#3'

SONGS = {
    'CAT1': ('Cat on the Stairs', 112, (4, 4), [
        ('Lead', 0, 0, 'E5:1 G5:1 A5:2 G5:1 E5:1 D5:2 C5:1 D5:1 E5:1 G5:1 E5:4 '
                       'A5:1 C6:1 B5:1 A5:1 G5:2 E5:2 D5:1 E5:1 C5:1 D5:1 C5:4', 84),
        ('Bass', 1, 32, 'C3:4 A2:4 F2:4 G2:4 A2:4 E2:4 F2:2 G2:2 C3:4', 90),
    ]),
    'CAT2': ('Cat in the Garden', 96, (3, 4), [
        ('Flute', 0, 73, 'G5:2 A5:1 B5:1 D6:2 B5:4 A5:2 G5:2 E5:4 D5:2 '
                         'G5:2 B5:2 A5:2 G5:6 r:6', 78),
        ('Strings', 1, 48, 'G3:6 E3:6 C3:6 D3:6 G3:6 D3:6 G3:12', 64),
    ]),
    'CAT3': ('Cat at Night', 76, (4, 4), [
        ('Vibes', 0, 11, 'A4:3 C5:1 E5:2 D5:2 C5:3 B4:1 A4:4 F4:3 A4:1 C5:2 B4:2 '
                         'G#4:6 r:2', 70),
        ('Pad', 1, 89, 'A3:8 F3:8 D3:8 E3:8', 56),
        ('Brushes', 9, None, f'{STICK}:2 {HAT}:2 {STICK}:2 {HAT}:2 ' * 4, 50),
    ]),
    'CARACAS': ('Harbour Lights', 126, (4, 4), [
        ('Trumpet', 0, 56, 'D5:1 r:1 D5:1 F5:2 E5:1 D5:2 A4:3 r:1 C5:1 D5:1 E5:2 '
                           'F5:1 E5:1 D5:1 C5:1 D5:6 r:2', 92),
        ('Piano', 1, 0, 'D4:1 A4:1 F4:1 A4:1 ' * 2 + 'C4:1 G4:1 E4:1 G4:1 ' * 2, 72),
        ('Bass', 2, 33, 'D2:3 A2:1 r:2 D2:2 D2:3 A2:1 r:2 D2:2 '
                        'C2:3 G2:1 r:2 C2:2 A1:3 E2:1 r:2 A1:2', 96),
        ('Congas', 9, None, 'D#2:1 C#2:1 D#2:2 C#2:1 D#2:1 C#2:2 ' * 4, 72),
    ]),
    'RONDO': ('Little Rondo', 132, (2, 4), [
        ('Harpsichord', 0, 6, 'C5:1 E5:1 G5:1 E5:1 F5:1 D5:1 B4:2 C5:1 E5:1 G5:1 C6:1 '
                              'B5:1 G5:1 C6:2 A5:1 F5:1 D5:1 B4:1 G4:2 C5:2', 80),
        ('Cello', 1, 42, 'C3:2 G2:2 A2:2 G2:2 C3:2 E3:2 G2:4 F2:2 G2:2 C3:2 r:2', 70),
    ]),
    'FUNKY': ('Kitchen Floor', 104, (4, 4), [
        ('Clav', 0, 7, 'E4:1 r:1 G4:1 E4:1 r:1 A4:1 G4:1 r:1 ' * 2 +
                       'A4:1 r:1 C5:1 A4:1 r:1 D5:1 C5:1 r:1 E4:8', 86),
        ('Bass', 1, 36, 'E2:1 r:1 E2:1 E3:1 r:1 D3:1 E2:2 ' * 2 +
                        'A2:1 r:1 A2:1 A3:1 r:1 G3:1 A2:2 E2:2 G2:2 A2:2 B2:2', 100),
        ('Drums', 9, None, f'{KICK}:1 {HAT}:1 {SNARE}:1 {HAT}:1 ' * 8, 90),
    ]),
    'THERE': ('Over There', 88, (4, 4), [
        ('Guitar', 0, 25, 'B4:2 D5:2 E5:3 D5:1 B4:2 A4:2 G4:4 A4:2 B4:2 D5:2 '
                          'E5:2 G5:3 E5:1 D5:8', 76),
        ('Organ', 1, 19, 'G3:8 E3:8 C3:8 D3:8', 58),
    ]),
}

MIDI_FILES = {
    'BUMBLEBE': ('Busy Bee', 150, (4, 4), [
        ('Violin', 0, 40, ' '.join(f'{n}:0.5' for n in
                                   'A5 G#5 G5 F#5 G5 F#5 F5 E5 F5 E5 D#5 D5 E5 F5 F#5 G5 '
                                   'A5 B5 C6 B5 A5 G#5 A5 B5 C6 D6 C6 B5 A5 G5 F5 E5'.split()), 88),
        ('Pizzicato', 1, 45, 'A3:2 E3:2 A3:2 E3:2 F3:2 C3:2 E3:4', 80),
    ]),
    'MELODIA': ('Evening Song', 72, (3, 4), [
        ('Oboe', 0, 68, 'E5:3 F5:1 G5:2 C6:4 B5:2 A5:2 G5:2 F5:2 E5:4 r:2 '
                        'D5:3 E5:1 F5:2 A5:4 G5:2 F5:2 E5:2 D5:2 C5:6', 74),
        ('Harp', 1, 46, 'C3:1 G3:1 C4:1 E4:1 G3:1 E3:1 ' * 2 + 'F2:1 C3:1 F3:1 A3:1 C3:1 A2:1 '
                        'G2:1 D3:1 G3:1 B3:1 D3:1 B2:1 ' + 'C3:1 G3:1 C4:1 E4:1 G3:1 E3:1 ' * 2, 60),
    ]),
}


def main():
    out, cli, maker = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    for name, (title, tempo, signature, parts) in MIDI_FILES.items():
        # The running line is short; it goes round four times.
        write_midi(os.path.join(out, name + '.MID'), title, tempo, signature, parts,
                   repeat=4 if name == 'BUMBLEBE' else 2)
    for name, (title, tempo, signature, parts) in SONGS.items():
        source = os.path.join(out, name + '.tmp.mid')
        write_midi(source, title, tempo, signature, parts)
        subprocess.run([cli, 'convert', source, os.path.join(out, name + '.SNG')], check=True,
                       stdout=subprocess.DEVNULL)
        os.remove(source)
    subprocess.run([maker, out], check=True)


if __name__ == '__main__':
    main()

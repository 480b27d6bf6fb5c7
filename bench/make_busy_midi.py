#!/usr/bin/env python3
"""Writes a busy format-1 MIDI file for measuring the import by hand.

One piece of our own making: a tempo track and 15 instrument tracks of
chords, runs, controller sweeps and pitch bends under running status, with
note-offs written both as 0x8n and as zero-velocity note-ons. With --copies N
every track holds the piece N times one after another (the default 30 gives
about 5.7 MB and 1.6 million events), so the file keeps 16 tracks however
long it grows. Usage: make_busy_midi.py OUT.mid [--copies N]
"""
import argparse
import random
import struct

DIVISION = 480
INSTRUMENT_TRACKS = 15
BARS = 34


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    """Absolute-time events, written out sorted with running status."""

    def __init__(self):
        self.events = []  # (time, order, bytes)

    def add(self, time, data):
        self.events.append((time, len(self.events), bytes(data)))

    def body(self, copies, piece_ticks):
        events = sorted(self.events)
        out = bytearray()
        last_time = 0
        running = None
        for copy in range(copies):
            offset = copy * piece_ticks
            for time, _, data in events:
                out += var_len(time + offset - last_time)
                last_time = time + offset
                status = data[0]
                if status < 0xF0 and status == running:
                    out += data[1:]
                else:
                    out += data
                    running = status if status < 0xF0 else None
        out += var_len(copies * piece_ticks - last_time) + b"\xff\x2f\x00"
        return bytes(out)


def tempo_track(piece_ticks):
    t = Track()
    t.add(0, b"\xff\x03\x0aBusy piece")
    t.add(0, b"\xff\x58\x04\x04\x02\x18\x08")
    t.add(0, b"\xff\x59\x02\x00\x00")
    bar = 4 * DIVISION
    for b in range(BARS):
        micros = 500000 + (b % 8) * 12000
        t.add(b * bar, b"\xff\x51\x03" + struct.pack(">I", micros)[1:])
    t.add(piece_ticks - 1, b"\xff\x06\x03end")
    return t


def instrument_track(index, rng):
    t = Track()
    channel = index if index < 9 else index + 1  # channel 10 stays free
    on, off = 0x90 | channel, 0x80 | channel
    t.add(0, b"\xff\x03" + bytes([6]) + f"Part{index:02d}".encode())
    t.add(0, bytes([0xC0 | channel, (index * 7) % 128]))
    t.add(0, bytes([0xB0 | channel, 7, 90 + index]))
    t.add(0, bytes([0xB0 | channel, 10, (index * 9) % 128]))
    bar = 4 * DIVISION
    step = DIVISION // 4 if index % 3 else DIVISION // 8
    root = 36 + (index * 5) % 36
    for b in range(BARS):
        start = b * bar
        for s in range(0, bar, step):
            key = root + rng.choice((0, 3, 5, 7, 10, 12, 15))
            velocity = rng.randint(40, 120)
            length = step - rng.randint(1, step // 4)
            chord = 3 if index % 4 == 0 and s % DIVISION == 0 else 1
            for c in range(chord):
                k = min(127, key + 4 * c)
                t.add(start + s, bytes([on, k, velocity]))
                end = bytes([off, k, 64]) if (s // step) % 2 else bytes([on, k, 0])
                t.add(start + s + length, end)
        # A modulation sweep in every bar, pitch bends in three bars of four.
        for s in range(0, bar, DIVISION // 8):
            t.add(start + s, bytes([0xB0 | channel, 1, (s * 127) // bar]))
        if b % 4 != 3:
            for s in range(0, DIVISION, DIVISION // 32):
                bend = 8192 + (s * 4096) // DIVISION
                t.add(start + s, bytes([0xE0 | channel, bend & 0x7F, bend >> 7]))
    return t


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--copies", type=int, default=30)
    args = parser.parse_args()
    rng = random.Random(1010)
    piece_ticks = BARS * 4 * DIVISION
    tracks = [tempo_track(piece_ticks)]
    tracks += [instrument_track(i, rng) for i in range(INSTRUMENT_TRACKS)]
    out = bytearray(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), DIVISION))
    for t in tracks:
        body = t.body(args.copies, piece_ticks)
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    with open(args.out, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()

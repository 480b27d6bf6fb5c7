#!/usr/bin/python3
"""Writes the MIDI fixtures of this folder: a file that relies on running
status after meta and system exclusive events, a RIFF MIDI (.rmi) file and
its damaged wrappers, and damaged copies of one small reference file, each
with one kind of wrong length. Run it from anywhere; the files are written
beside it. The tests read the written files, so they stay as they are."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def meta(delta, kind, data):
    return var_len(delta) + bytes([0xFF, kind]) + var_len(len(data)) + data


def text(delta, kind, words):
    return meta(delta, kind, words.encode("ascii"))


def sysex(delta, data, declared=None):
    length = len(data) if declared is None else declared
    return var_len(delta) + bytes([0xF0]) + var_len(length) + bytes(data)


def msg(delta, *data):
    return var_len(delta) + bytes(data)


END = meta(0, 0x2F, b"")


def chunk(tag, body, length=None):
    return tag + struct.pack(">I", len(body) if length is None else length) + body


def header(fmt, tracks, division, length=6):
    return chunk(b"MThd", struct.pack(">HHH", fmt, tracks, division), length)


def smf(fmt, division, tracks, lengths=None):
    lengths = lengths or {}
    return header(fmt, len(tracks), division) + b"".join(
        chunk(b"MTrk", t, lengths.get(i)) for i, t in enumerate(tracks))


def running_status_file():
    """Notes under running status straight after text, marker, lyric and
    system exclusive events, on three tracks, as some writers save them."""
    tempo = (text(0, 0x03, "Tempo") + meta(0, 0x51, bytes([0x07, 0xA1, 0x20]))
             + meta(384, 0x51, bytes([0x06, 0x1A, 0x80])) + END)
    melody = (text(0, 0x03, "Melody") + msg(0, 0x90, 60, 90)
              + text(0, 0x01, "verse") + msg(0, 62, 80)  # data after a text event
              + msg(48, 60, 0) + text(0, 0x06, "A") + msg(0, 62, 0)  # after a marker
              + msg(0, 64, 100) + text(24, 0x05, "la") + msg(24, 64, 0)  # after a lyric
              + msg(0, 0xB0, 7, 100) + text(0, 0x01, "loud") + msg(0, 10, 30)  # controller
              + msg(0, 0x90, 67, 70) + meta(96, 0x7F, bytes([0x43, 0x01])) + msg(0, 67, 0)
              + END)
    # (Data straight after a system exclusive event is left to the unit
    # tests: mido reads it as another system exclusive message.)
    bass = (text(0, 0x03, "Bass") + msg(0, 0xC1, 33) + msg(0, 0x91, 36, 100)
            + sysex(48, [0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7])
            + msg(0, 0x91, 36, 0) + text(0, 0x01, "next") + msg(0, 43, 90)
            + text(96, 0x01, "end") + msg(0, 43, 0) + msg(0, 0xE1, 0x00, 0x48)
            + text(0, 0x01, "bend") + msg(10, 0x00, 0x40) + END)
    return smf(1, 96, [tempo, melody, bass])


# The reference file the damaged copies are made of: a conductor track and
# three named one-channel tracks, the second with a system exclusive message.
REF_SYSEX = [0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7]


def reference_tracks(sysex_declared=None, one_tail=b""):
    conductor = text(0, 0x03, "Tempo") + meta(0, 0x51, bytes([0x07, 0xA1, 0x20])) + END
    one = (text(0, 0x03, "One") + msg(0, 0x90, 60, 100) + msg(96, 0x80, 60, 0)
           + msg(0, 0x90, 64, 90) + msg(48, 0x80, 64, 0) + END + one_tail)
    two_events = (msg(0, 0x91, 48, 80) + sysex(24, REF_SYSEX, sysex_declared)
                  + msg(24, 0x81, 48, 0) + msg(0, 0x91, 50, 70) + msg(96, 0x81, 50, 0))
    two = text(0, 0x03, "Two") + two_events + END
    three = (text(0, 0x03, "Three") + msg(0, 0x92, 72, 60) + msg(192, 0x82, 72, 0)
             + msg(0, 0x92, 74, 61) + msg(10, 0x82, 74, 0) + END)
    return [conductor, one, two, three]


def reference():
    return smf(1, 96, reference_tracks())


def with_header_length(length):
    data = bytearray(reference())
    data[4:8] = struct.pack(">I", length)
    return bytes(data)


def damaged_files():
    tracks = reference_tracks()
    size = [len(t) for t in tracks]
    two_without_end = tracks[2][:-len(END)]
    files = {
        # the header's own length
        "header_length_zero.mid": with_header_length(0),
        "header_length_max.mid": with_header_length(0xFFFFFFFF),
        "header_length_into_a_track.mid": with_header_length(9),
        # chunk lengths
        "last_length_past_file_end.mid": smf(1, 96, tracks, {3: size[3] + 1000}),
        "middle_length_past_file_end.mid": smf(1, 96, tracks, {2: 0x7FFFFFF0}),
        "length_overstated.mid": smf(1, 96, tracks, {1: size[1] + 3}),
        "length_understated.mid": smf(1, 96, tracks, {2: size[2] - 9}),
        "length_zero.mid": smf(1, 96, tracks, {1: 0}),
        "no_end_of_track.mid": smf(1, 96, [tracks[0], tracks[1], two_without_end, tracks[3]]),
        "bytes_after_end_of_track.mid": smf(
            1, 96, reference_tracks(one_tail=bytes([0x00, 0x90, 0x40, 0x40, 0x77]))),
        # system exclusive lengths
        "sysex_length_short.mid": smf(1, 96, reference_tracks(sysex_declared=len(REF_SYSEX) - 1)),
        "sysex_length_long.mid": smf(1, 96, reference_tracks(sysex_declared=len(REF_SYSEX) + 2)),
        "sysex_length_past_chunk.mid": smf(1, 96, reference_tracks(sysex_declared=0x3FFF)),
    }
    # A message with no end at all, whose length runs past its chunk: only its
    # track is lost.
    no_end = [0x43, 0x10, 0x4C, 0x00]
    lost = tracks[:2] + [text(0, 0x03, "Two") + msg(0, 0x91, 48, 80) + sysex(24, no_end, 0x3FFF)
                         + msg(24, 0x81, 48, 0) + END] + tracks[3:]
    files["sysex_without_end.mid"] = smf(1, 96, lost)
    return files


def riff(form, chunks, size=None):
    body = form + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def riff_chunk(tag, data, size=None, pad=True):
    out = tag + struct.pack("<I", len(data) if size is None else size) + data
    if pad and len(data) % 2:
        out += b"\0"
    return out


def riff_files():
    inner = reference()
    info = riff_chunk(b"LIST", b"INFOINAM\x05\x00\x00\x00Tune\x00")  # odd size: padded
    good = riff(b"RMID", [info, riff_chunk(b"data", inner)])
    return {
        "riff_wrapped.rmi": good,
        "damaged/riff_data_past_end.rmi": riff(b"RMID", [riff_chunk(b"data", inner, len(inner) + 50)]),
        "damaged/riff_size_past_end.rmi": riff(b"RMID", [riff_chunk(b"data", inner)], len(good) + 9),
        "damaged/riff_chunk_past_form.rmi": riff(b"RMID", [info, riff_chunk(b"data", inner)], 40),
        "damaged/riff_no_data.rmi": riff(b"RMID", [info]),
        "damaged/riff_not_rmid.rmi": riff(b"WAVE", [riff_chunk(b"data", inner)]),
        "damaged/riff_cut_short.rmi": good[:30],
    }


def main():
    files = {"running_status.mid": running_status_file(), "reference.mid": reference()}
    files.update({"damaged/" + name: data for name, data in damaged_files().items()})
    files.update(riff_files())
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    print(f"{len(files)} fixtures written to {HERE}")


if __name__ == "__main__":
    main()

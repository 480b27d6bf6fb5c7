"""Standard MIDI File bytes for the system checks and the timing harness,
written by hand so that a check does not lean on the decoder it compares with."""
import struct


def var_len(value):
    """A variable-length number: seven bits a byte, the first ones flagged."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def midi_file(fmt, division, tracks):
    """A whole file of the track chunks' bodies."""
    return chunk(b"MThd", struct.pack(">HHH", fmt, len(tracks), division)) + b"".join(
        chunk(b"MTrk", t) for t in tracks)

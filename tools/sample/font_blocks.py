#!/usr/bin/env python3
"""Prints the font data blocks of the sample's device fonts as the hex of the .ddt file's
font statements (data=...). Block offsets below are from the block's start; the offsets
stored in the block count from its byte 6."""
import struct
import sys


def block(key, name, pitch_family, charset, weight, first, last, widths, kerning, number,
          ascender=750, value_d=700, value_l=800, max_inc=1000, avg=0, cap_height=720,
          x_height=520):
    names_at, descriptor_at, widths_at = 0x60, 0x90, 0xD0
    kerning_at = widths_at + 2 * (last - first + 1)
    number_at = kerning_at + 2 + 4 * len(kerning)
    b = bytearray(number_at + len(number) + 1)
    struct.pack_into('<HH', b, 0x0A, 600, 600)                 # aspect y, x
    struct.pack_into('<hhh', b, 0x0E, ascender, value_d, value_l)
    struct.pack_into('<BBH', b, 0x15, 0, 0, weight)            # underline, strikeout, weight
    b[0x19] = charset
    b[0x1E] = pitch_family
    struct.pack_into('<hh', b, 0x1F, avg, max_inc)
    b[0x23], b[0x24], b[0x25], b[0x26] = first, last, 0, 0
    struct.pack_into('<I', b, 0x2D, names_at - 6)
    struct.pack_into('<I', b, 0x3B, descriptor_at - 6)
    struct.pack_into('<I', b, 0x3F, widths_at - 6)
    struct.pack_into('<I', b, 0x47, kerning_at - 6 if kerning else 0)
    struct.pack_into('<I', b, 0x4F, number_at - 6)
    text = key.encode() + b'\0' + name.encode() + b'\0'
    b[names_at:names_at + len(text)] = text
    # Descriptor: cap height, x-height, height, underscore and strikeout sizes.
    struct.pack_into('<hhh', b, descriptor_at + 0x0E, cap_height, x_height, 700)
    struct.pack_into('<h', b, descriptor_at + 0x22, 50)
    struct.pack_into('<h', b, descriptor_at + 0x2E, 50)
    for i, w in enumerate(widths):
        struct.pack_into('<H', b, widths_at + 2 * i, w)
    struct.pack_into('<H', b, kerning_at, len(kerning))
    for i, (f, s, a) in enumerate(kerning):
        struct.pack_into('<BBh', b, kerning_at + 2 + 4 * i, f, s, a)
    b[number_at:number_at + len(number)] = number.encode()
    return b.hex().upper()


# Helvetica's advance widths (1000 units to the em) for codes 32 to 126 of Windows code page
# 1252, the widths a printer's Helvetica (or a face metric-compatible with it) draws with.
sans = [278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  # 32-47
        556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  # 48-63
        1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  # 64-79
        667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  # 80-95
        333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  # 96-111
        556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584]  # 112-126
assert len(sans) == 95
print('sans', block('Helvetica', 'Helvetica', 0x22, 0, 400, 32, 126, sans,
                    [(ord('A'), ord('V'), -70), (ord('T'), ord('o'), -80)], '4148'))
print('mono', block('Courier', 'Courier', 0x30, 0, 400, 32, 126, [600] * 95, [], '1003',
                    ascender=800, value_d=800, value_l=800, max_inc=600, cap_height=562,
                    x_height=426))
sys.exit(0)

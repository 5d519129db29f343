#!/usr/bin/env python3
"""Writes platform/kernel/internal/CodePageTable.inc: the conversion tables of the Windows code
pages the platform layer knows, taken from the host's iconv (glibc, through ctypes) as the layer
used to build them at run time: each single byte's character; each lead and trail byte pair's
character; each BMP character's bytes, best-fit forms included (iconv's //TRANSLIT in the C.UTF-8
locale, only results of one character; '?' counts as none).

Usage: code_page_table.py > platform/kernel/internal/CodePageTable.inc"""
import ctypes
import ctypes.util
import sys

NO_CHAR = 0xFFFF   # bytes without a character
NO_BYTES = 0xFFFF  # a character without bytes

# Code page, iconv name, whether the unused 0x80-0x9F bytes decode as C1 controls (Windows ANSI
# pages), lead-byte ranges as Windows has them. Sorted by code page.
PAGES = [
    (437, 'CP437', False, []),
    (737, 'CP737', False, []),
    (775, 'CP775', False, []),
    (850, 'CP850', False, []),
    (852, 'CP852', False, []),
    (857, 'CP857', False, []),
    (862, 'CP862', False, []),
    (866, 'CP866', False, []),
    (874, 'CP874', True, []),
    (932, 'CP932', False, [(0x81, 0x9F), (0xE0, 0xFC)]),
    (936, 'CP936', False, [(0x81, 0xFE)]),
    (949, 'CP949', False, [(0x81, 0xFE)]),
    (950, 'CP950', False, [(0x81, 0xFE)]),
    (1250, 'CP1250', True, []),
    (1251, 'CP1251', True, []),
    (1252, 'CP1252', True, []),
    (1253, 'CP1253', True, []),
    (1254, 'CP1254', True, []),
    (1255, 'CP1255', True, []),
    (1256, 'CP1256', True, []),
    (1257, 'CP1257', True, []),
    (1258, 'CP1258', True, []),
    (20127, 'ASCII', False, []),
    (28591, 'ISO-8859-1', False, []),
    (28592, 'ISO-8859-2', False, []),
    (28595, 'ISO-8859-5', False, []),
    (28599, 'ISO-8859-9', False, []),
]

libc = ctypes.CDLL(ctypes.util.find_library('c'), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]
libc.newlocale.restype = ctypes.c_void_p
libc.newlocale.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p]
libc.uselocale.restype = ctypes.c_void_p
libc.uselocale.argtypes = [ctypes.c_void_p]
libc.gnu_get_libc_version.restype = ctypes.c_void_p
FAILED = ctypes.c_size_t(-1).value
LC_ALL_MASK = 0x1FBF  # glibc's


class Iconv:
    def __init__(self, to, source):
        self.cd = libc.iconv_open(to.encode(), source.encode())
        if self.cd is None or self.cd == FAILED:
            sys.exit('iconv cannot convert %s to %s' % (source, to))
        self.buffer = ctypes.create_string_buffer(32)

    def convert(self, data, room=32):
        """The whole input converted from the initial state into at most `room` bytes, or None
        when iconv refuses it."""
        if len(self.buffer) < room:
            self.buffer = ctypes.create_string_buffer(room)
        libc.iconv(self.cd, None, None, None, None)
        source = ctypes.create_string_buffer(data, len(data))
        in_ptr = ctypes.c_char_p(ctypes.addressof(source))
        in_left = ctypes.c_size_t(len(data))
        out_ptr = ctypes.c_char_p(ctypes.addressof(self.buffer))
        out_left = ctypes.c_size_t(room)
        if libc.iconv(self.cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                      ctypes.byref(out_left)) == FAILED:
            return None
        if libc.iconv(self.cd, None, None, ctypes.byref(out_ptr),
                      ctypes.byref(out_left)) == FAILED:
            return None
        return self.buffer.raw[:room - out_left.value]


def single_unit(utf16):
    """One UTF-16LE unit, or NO_CHAR unless it is exactly one BMP character."""
    if utf16 is None or len(utf16) != 2:
        return NO_CHAR
    c = utf16[0] | utf16[1] << 8
    return NO_CHAR if 0xD800 <= c <= 0xDFFF else c


def encoded(encoder):
    """(character, its bytes) of every BMP character iconv converts, surrogates left out. The
    characters go to iconv a block at a time, a line feed after each, and their bytes are what lies
    between the line feeds: no code page here has a line feed byte inside another character. A
    block iconv refuses is converted a character at a time."""
    line_feed = ord('\n')
    for start in range(0, 0x10000, 256):
        block = [c for c in range(start, start + 256)
                 if not 0xD800 <= c <= 0xDFFF and c != line_feed]
        text = b''.join(bytes([c & 0xFF, c >> 8, line_feed, 0]) for c in block)
        out = encoder.convert(text, len(text) * 4)
        parts = out.split(b'\n')[:-1] if out is not None else []
        if len(parts) == len(block):
            yield from zip(block, parts)
            continue
        for c in block:
            one = encoder.convert(bytes([c & 0xFF, c >> 8]))
            if one is not None:
                yield c, one
    one = encoder.convert(bytes([line_feed, 0]))
    if one is not None:
        yield line_feed, one


def build(name, holes, leads):
    decoder = Iconv('UTF-16LE', name)
    encoder = Iconv(name + '//TRANSLIT', 'UTF-16LE')
    lead = [False] * 256
    for low, high in leads:
        for b in range(low, high + 1):
            lead[b] = True
    single = [NO_CHAR] * 256
    for b in range(256):
        if lead[b]:
            continue
        single[b] = single_unit(decoder.convert(bytes([b])))
        if holes and 0x80 <= b <= 0x9F and single[b] == NO_CHAR:
            single[b] = b
    pairs = {}
    for first in range(256):
        if lead[first]:
            pairs[first] = [single_unit(decoder.convert(bytes([first, t]))) for t in range(256)]
    encode = [NO_BYTES] * 0x10000
    for c, out in encoded(encoder):
        value = NO_BYTES
        if len(out) == 1 and not lead[out[0]]:
            value = out[0]
        elif len(out) == 2 and lead[out[0]]:
            value = out[0] << 8 | out[1]
        if value == ord('?') and c != ord('?'):
            value = NO_BYTES
        encode[c] = value
    # Bytes iconv does not convert but the table decodes (the C1 holes) encode back.
    for b in range(256):
        if single[b] != NO_CHAR and encode[single[b]] == NO_BYTES:
            encode[single[b]] = b
    return lead, single, pairs, encode


class Units:
    """The one array of 16-bit units the tables share; spans index into it."""

    def __init__(self):
        self.units = []

    def add(self, values):
        at = len(self.units)
        self.units.extend(values)
        return at

    def span(self, block, empty):
        """(offset, first, count) of the block's used part: the first to the last unit that is
        not empty; (0, 0, 0) when all are."""
        used = [i for i, v in enumerate(block) if v != empty]
        if not used:
            return (0, 0, 0)
        first, last = used[0], used[-1]
        return (self.add(block[first:last + 1]), first, last - first + 1)


def main():
    # The transliteration depends on the locale; the layer converts in C.UTF-8 too.
    locale = libc.newlocale(LC_ALL_MASK, b'C.UTF-8', None) or libc.newlocale(LC_ALL_MASK, b'C',
                                                                             None)
    libc.uselocale(locale)
    units = Units()
    spans = []
    pages = []
    for number, name, holes, leads in PAGES:
        lead, single, pairs, encode = build(name, holes, leads)
        single_at = units.add(single)
        encode_at = len(spans)
        spans.extend(units.span(encode[h << 8:(h + 1) << 8], NO_BYTES) for h in range(256))
        pairs_at = 0  # no pairs: a single-byte page
        if pairs:
            pairs_at = len(spans)
            spans.extend(units.span(pairs[b], NO_CHAR) if lead[b] else (0, 0, 0)
                         for b in range(256))
        ranges = [b for r in leads for b in r]
        pages.append((number, single_at, encode_at, pairs_at, ranges))

    out = sys.stdout
    version = ctypes.c_char_p(libc.gnu_get_libc_version()).value.decode()
    out.write('// The tables of the Windows code pages the layer knows, from glibc %s\'s iconv:\n'
              % version)
    out.write('// the units the spans index, the spans (256 a table: by high byte for the bytes\n'
              '// of a character, by lead byte for the characters of a pair), and the pages.\n')
    out.write('// Generated by tools/codegen/code_page_table.py; do not edit.\n')
    out.write('constexpr uint16_t kCodePageUnits[] = {\n')
    for i in range(0, len(units.units), 12):
        out.write(' '.join('0x%04X,' % v for v in units.units[i:i + 12]) + '\n')
    out.write('};\n')
    out.write('constexpr CCodePageSpan kCodePageSpans[] = {\n')
    for i in range(0, len(spans), 4):
        out.write(' '.join('{%d, %d, %d},' % s for s in spans[i:i + 4]) + '\n')
    out.write('};\n')
    out.write('constexpr CCodePageData kCodePageData[] = {  // sorted by code page\n')
    for number, single_at, encode_at, pairs_at, ranges in pages:
        out.write('{%d, %d, %d, %d, {%s}},\n' % (number, single_at, encode_at, pairs_at,
                                                 ', '.join('0x%02X' % b for b in ranges)))
    out.write('};\n')


main()

#!/usr/bin/env python3
"""Writes render/settings/RmSettingTable.inc from rm_settings_table.txt: the search ranges of the
render settings, one field row per setting with its type, offset and string capacity, and the
five built-in default blocks (DEVMODE colour and monochrome, common, model colour and
monochrome) as bytes."""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH = {1: 4, 2: 2, 3: 2, 4: 4, 5: 4, 8: 1, 10: 4}
PACK = {1: '<I', 2: '<h', 3: '<H', 4: '<i', 5: '<I', 8: '<B', 10: '<i'}
BIT_RANGES = [(1281, 1376), (2305, 2560), (4097, 4160), (4609, 4640)]
# The public DEVMODEW fields at their own offsets.
DEVMODE_OFFSETS = {1: 0, 2: 64, 3: 66, 4: 68, 5: 70, 6: 72, 7: 76, 8: 78, 9: 80, 10: 82, 11: 84,
                   12: 86, 13: 88, 14: 90, 15: 92, 16: 94, 17: 98, 18: 100, 19: 102, 20: 90,
                   21: 96, 22: 188, 23: 192, 24: 196, 25: 200}
DEVMODE_SIZE = 220


def ids(text):
    first, _, last = text.strip().partition('-')
    return range(int(first), int(last or first) + 1)


def sections(path):
    out, name = {}, None
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if line.startswith('#') or not line.strip():
            continue
        if line.startswith('['):
            name = line.strip('[]')
            out[name] = ''
        else:
            out[name] += ' ' + line
    return out


def split_items(text):
    # Splits on ';' outside quotes.
    items, cur, quoted = [], '', False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        if ch == ';' and not quoted:
            items.append(cur.strip())
            cur = ''
        else:
            cur += ch
    if cur.strip():
        items.append(cur.strip())
    return items


def parse_value(text):
    text = text.strip()
    if text.startswith('"'):
        return ('s', text[1:-1].encode('utf-8').decode('unicode_escape').encode('latin-1')
                .decode('utf-8'))
    if text.startswith('='):
        return ('ref', int(text[1:]))
    return ('n', int(text, 0))


def main():
    src = sections(os.path.join(HERE, 'rm_settings_table.txt'))
    ranges = [(int(c), *map(int, r.split('-'))) for c, r in
              (line.split() for line in re.findall(r'\d+ \d+-\d+', src['ranges']))]
    fields = {}
    for item in split_items(src['fields']):
        key, _, rest = item.partition(':')
        m = re.match(r'\s*(\d+)\s*(?:\((\d+)\))?', rest)
        for i in ids(key):
            fields[i] = (int(m.group(1)), int(m.group(2) or 0))
    defaults = {}
    for item in split_items(src['defaults']):
        key, _, rest = item.partition(':')
        colour, _, mono = rest.partition(' / ')
        r = ids(key)
        for n, i in enumerate(r, 1):
            values = [parse_value(colour), parse_value(mono or colour)]
            defaults[i] = [('s', v[1].replace('{n}', str(n))) if v[0] == 's' else v
                           for v in values]

    def range_of(i):
        for row, (cls, lo, hi) in enumerate(ranges):
            if lo <= i <= hi:
                return row, cls
        sys.exit('setting %d lies in no range' % i)

    def is_bit(i):
        return any(lo <= i <= hi for lo, hi in BIT_RANGES)

    # Offsets: per block class, in ID order; bits share the flag word of their run of 32.
    size = {0: DEVMODE_SIZE, 1: 0, 2: 0}
    offset, flag_words = {}, {}
    for i in sorted(fields):
        _, cls = range_of(i)
        typ, cap = fields[i]
        if cls == 0 and i in DEVMODE_OFFSETS:
            offset[i] = DEVMODE_OFFSETS[i]
            continue
        if typ == 1 and is_bit(i):
            lo = next(lo for lo, hi in BIT_RANGES if lo <= i <= hi)
            word = (cls, lo, (i - lo) // 32)
            if word not in flag_words:
                flag_words[word] = size[cls]
                size[cls] += 4
            offset[i] = flag_words[word]
            continue
        if typ in (6, 9):
            size[cls] += size[cls] % 2  # strings and records start on a character
        offset[i] = size[cls]
        size[cls] += cap if typ == 6 else 92 if typ == 9 else WIDTH[typ]

    blocks = {(0, 0): bytearray(size[0]), (0, 1): bytearray(size[0]), (1, 0): bytearray(size[1]),
              (2, 0): bytearray(size[2]), (2, 1): bytearray(size[2])}

    def put(i, variant, value):
        _, cls = range_of(i)
        block = blocks[(cls, variant if cls != 1 else 0)]
        typ, cap = fields[i]
        if value[0] == 'ref':
            value = defaults[value[1]][variant]
        if typ == 6:
            data = value[1].encode('utf-16-le')
            if len(data) + 2 > cap:
                sys.exit('default of %d does not fit' % i)
            block[offset[i]:offset[i] + len(data)] = data
        else:
            block[offset[i]:offset[i] + WIDTH[typ]] = struct.pack(PACK[typ], value[1])

    for i, values in sorted(defaults.items()):
        if i not in fields:
            sys.exit('default of %d has no field' % i)
        for variant in (0, 1):
            put(i, variant, values[variant])

    out = sys.stdout
    out.write('// The render settings\' ranges, field rows and built-in default blocks.\n')
    out.write('// Generated by tools/codegen/rm_settings_table.py from rm_settings_table.txt; '
              'do not edit.\n')
    for row, (cls, lo, hi) in enumerate(ranges):
        out.write('constexpr SettingFieldRow kSettingFields%d[] = {\n' % row)
        for i in sorted(fields):
            if lo <= i <= hi and range_of(i)[0] == row:
                typ, cap = fields[i]
                out.write('    {%d, %d, 0, %d, %d},\n' % (i, typ, offset[i], cap))
        out.write('    {0, 0, 0, 0, 0},\n};\n')
    out.write('constexpr SettingIdRange kSettingIdRanges[] = {\n')
    for row, (cls, lo, hi) in enumerate(ranges):
        count = sum(1 for i in fields if lo <= i <= hi and range_of(i)[0] == row)
        out.write('    {%d, %d, %d, kSettingFields%d, %d},\n' % (cls, lo, hi, row, count))
    out.write('    {0, 0, 0, nullptr, 0},\n};\n')
    names = {(0, 0): 'kDevmodeBlockColor', (0, 1): 'kDevmodeBlockMono', (1, 0): 'kCommonBlock',
             (2, 0): 'kModelBlockColor', (2, 1): 'kModelBlockMono'}
    for key, name in names.items():
        data = blocks[key]
        out.write('alignas(4) constexpr uint8_t %s[%d] = {\n' % (name, len(data)))
        for at in range(0, len(data), 16):
            out.write('    ' + ', '.join('0x%02X' % b for b in data[at:at + 16]) + ',\n')
        out.write('};\n')


main()

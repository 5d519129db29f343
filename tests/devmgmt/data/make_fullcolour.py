#!/usr/bin/env python3
"""Writes fullcolour.snmprec beside this file: the full colour model of the family for snmpsim.

The model with its finisher, 20 input and 20 output trays, supplies, alerts, 50 Host Resources
devices, storage and printer rows, 100 jobs with their device texts and the character sets. A few
texts are longer than the callers' record fields so that the cut shows. Run it after a change and
commit both files; the tests read the .snmprec file only.
"""

import os

HR = "1.3.6.1.2.1.25"
PRT = "1.3.6.1.2.1.43"
PRIV = "1.3.6.1.4.1.32473.1.8"
JOB6, JOB10, JOB16 = PRIV + ".59.6.1.1", PRIV + ".59.10.1.1", PRIV + ".59.16.1.1"
TEXT = PRIV + ".51.5.1.1.4"
CANCEL = PRIV + ".76.3.2.1.1"
CHARSET_ASCII, CHARSET_LATIN1, CHARSET_UTF8 = 3, 4, 106

records = []


def put(oid, tag, value):
    records.append((oid, str(tag), str(value)))


def long_text(head, length):
    """A readable text of exactly length characters."""
    body = head + " - "
    while len(body) < length:
        body += "0123456789abcdefghijklmnopqrstuvwxyz "
    return body[:length]


# --- identity, read by discovery and the model check
put("1.3.6.1.2.1.1.1.0", 4, "Selvane M2210 LX colour network printer with finisher, full equipment")
put("1.3.6.1.2.1.1.2.0", 6, "1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2.5.2")
put("1.3.6.1.2.1.1.3.0", 67, 8640000)
put("1.3.6.1.2.1.1.4.0", 4, "Office administrator")
put("1.3.6.1.2.1.1.5.0", 4, "selvane-fullcolour")
put("1.3.6.1.2.1.1.6.0", 4, "Third floor, print room")
put("1.3.6.1.2.1.1.7.0", 2, 72)
put(HR + ".2.2.0", 2, 1048576)  # hrMemorySize in KiB

# --- hrStorageTable: index, type, descr, allocation units, size, used
STORAGE = [
    (1, HR + ".2.1.2", "Main memory", 1024, 1048576, 412000),
    (2, HR + ".2.1.4", "Internal hard disk /spool", 4096, 61035156, 1220703),
    (3, HR + ".2.1.3", "Virtual memory", 4096, 262144, 1024),
    (4, HR + ".2.1.8", "RAM disk /tmp", 512, 65536, 100),
    (5, HR + ".2.1.5", "USB memory", 512, 31250000, 0),
    (6, HR + ".2.1.9", "Flash memory (type outside the storage table)", 1024, 131072, 65536),
    (7, "1.3.6.1.4.1.32473.1.8.52.3.1", "Secure erase area", 4096, 244140, 0),
    (8, HR + ".2.1.7", long_text("Form and font store on the compact disk unit", 300), 2048, 327680, 8),
]
for column in (1, 2, 3, 4, 5, 6):
    for row in STORAGE:
        index, kind, descr, units, size, used = row
        value = {1: (2, index), 2: (6, kind), 3: (4, descr), 4: (2, units), 5: (2, size),
                 6: (2, used)}[column]
        put("%s.2.3.1.%d.%d" % (HR, column, index), *value)

# --- hrDeviceTable: 50 devices. The option object knows some indexes: 10 the controller, 11 the
# hard disk, 102 scanner, 103 copier, 104 fax, 107/133/135/136/163/169 feeders, 141 fax over SIP.
HRDEV = HR + ".3.1."
PRIVDEV = PRIV + ".52.2."
DEVICES = [
    (1, HRDEV + "5", 2, "Selvane M2210 LX"),
    (10, HRDEV + "3", 2, "Printer Controller v3.4.17 - Processor"),
    (11, HRDEV + "6", 2, "Hard disk 500 GB"),
]
SLOT_TYPES = [HRDEV + str(n) for n in (1, 2, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21)]
SLOT_TYPES += [PRIVDEV + str(n) for n in (101, 102, 103, 104, 105, 106, 107, 108, 109, 151,
                                          152, 153, 154, 201, 202, 203, 204, 205, 206, 207)]
# Outside both type tables: code 0.
SLOT_TYPES += [HRDEV + "7", HRDEV + "22", PRIVDEV + "110"]
for slot in range(20, 57):
    descr = "Option slot %d" % slot
    if slot == 20:
        descr = long_text("Option slot 20 with a description longer than a device text field", 300)
    # Device 25 is the second printer of the printer table.
    kind = HRDEV + "5" if slot == 25 else SLOT_TYPES[slot - 20]
    DEVICES.append((slot, kind, (2, 2, 2, 3, 5)[slot % 5], descr))
for index, descr, status in ((102, "Scanner", 2), (103, "Copier", 2), (104, "Fax unit", 2),
                             (107, "High capacity feeder", 2), (133, "High capacity feeder 2", 3),
                             (135, "Tandem tray module", 2), (136, "A3 high capacity feeder", 2),
                             (141, "Fax over SIP", 3), (163, "Paper feeder PF32", 2),
                             (169, "Paper feeder PF31", 4)):
    kind = PRIVDEV + {102: "151", 103: "152", 104: "153", 141: "154"}.get(index, "201")
    DEVICES.append((index, kind, status, descr))
assert len(DEVICES) == 50, len(DEVICES)
for column in (1, 2, 3, 4, 5, 6):
    for index, kind, status, descr in DEVICES:
        value = {1: (2, index), 2: (6, kind), 3: (4, descr), 4: (6, "0.0"), 5: (2, status),
                 6: (65, index % 3)}[column]
        put("%s.3.2.1.%d.%d" % (HR, column, index), *value)

# --- hrPrinterTable: the last row's values are the printer's. Status 4 printing; the error
# state of five octets gives its first four.
for index, status, state in ((1, 3, "0080"), (25, 4, "4180000209")):
    put("%s.3.5.1.1.%d" % (HR, index), 2, status)
    put("%s.3.5.1.2.%d" % (HR, index), "4x", state)

# --- character sets: localization 2 of the Printer MIB, 2 of the private tables
put(PRT + ".5.1.1.2.1", 2, 2)  # prtGeneralCurrentLocalization
for loc, language, country, charset in ((1, "en", "US", CHARSET_ASCII),
                                        (2, "de", "DE", CHARSET_LATIN1)):
    put("%s.7.1.1.2.1.%d" % (PRT, loc), 4, language)
    put("%s.7.1.1.3.1.%d" % (PRT, loc), 4, country)
    put("%s.7.1.1.4.1.%d" % (PRT, loc), 2, charset)
put(PRIV + ".51.3.1.1.1.1", 2, 2)
put(PRIV + ".51.4.1.1.7.1.1", 2, CHARSET_ASCII)
put(PRIV + ".51.4.1.1.7.1.2", 2, CHARSET_UTF8)

# --- prtInputTable, 20 trays. Trays 1 to 4 and 20 as the colour model has them (A4 long edge,
# A4 short edge, 10x14 inch stock, an inch-unit tray, the bypass tray).
TRAYS = []
for n in range(1, 21):
    tray = dict(type=4, unit=4, feed=297000, xfeed=210000, cap_unit=8, max=500, level=250,
                status=0, media="iso-a4-white", name="Tray %d" % n,
                descr="Paper tray %d" % n, weight=80, mtype="stationery", color="white")
    if n == 2:
        tray.update(feed=210000, xfeed=297000, level=1, media="iso-a4-white")
    if n == 3:
        tray.update(feed=241300, xfeed=104775, level=-3, media="na-10x14")
    if n == 4:
        tray.update(unit=3, feed=116900, xfeed=82700, max=100, level=150, media="na-letter",
                    color="blue")
    if n == 5:
        tray.update(cap_unit=3, feed=420000, xfeed=297000, media="iso-a3-white")
    if n == 7:
        tray.update(name=long_text("Tray 7 with a name longer than its field", 80))
    if n == 8:
        tray.update(mtype="transparency", color="no-color", weight=120, status=9)
    if n == 9:
        tray.update(media=long_text("Media of tray 9", 70), mtype=long_text("envelope", 70),
                    color=long_text("recycled-grey", 70))
    if n == 6:
        tray.update(descr=long_text("Paper tray 6 with a long description", 300))
    if n == 20:
        tray.update(type=5, max=100, level=0, name="Bypass tray", descr="Bypass tray",
                    status=4)
    tray["declared_feed"] = tray["feed"]
    tray["declared_xfeed"] = tray["xfeed"] if n != 10 else -2
    TRAYS.append(tray)
INPUT_COLUMNS = [(2, 2, "type"), (3, 2, "unit"), (4, 2, "declared_feed"),
                 (5, 2, "declared_xfeed"), (6, 2, "feed"), (7, 2, "xfeed"), (8, 2, "cap_unit"),
                 (9, 2, "max"), (10, 2, "level"), (11, 2, "status"), (12, 4, "media"),
                 (13, 4, "name"), (18, 4, "descr"), (20, 2, "weight"), (21, 4, "mtype"),
                 (22, 4, "color")]
for column, tag, key in INPUT_COLUMNS:
    for n, tray in enumerate(TRAYS, 1):
        put("%s.8.2.1.%d.1.%d" % (PRT, column, n), tag, tray[key])
# The private tray column the extended tray records carry.
for n in range(1, 21):
    put("1.3.6.1.4.1.32473.2.2.9999.43.8.2.1.2.1.%d" % n, 2, (n * 7) % 5 + (100 if n == 20 else 0))

# --- prtOutputTable, 20 finisher trays: type, capacity unit, max, remaining, status, name,
# description, offset stacking (3 on).
for column in (2, 3, 4, 5, 6, 7, 12, 24):
    for n in range(1, 21):
        name = "Finisher tray %d" % n
        if n == 12:
            name = long_text("Finisher tray 12 with a long name", 90)
        descr = "Finisher output tray %d, face down" % n
        if n == 3:
            descr = long_text("Finisher output tray 3", 280)
        value = {2: (2, 3 if n > 1 else 4), 3: (2, 8), 4: (2, 250 if n > 1 else 500),
                 5: (2, -3 if n % 4 == 0 else 100 + n), 6: (2, 0 if n != 5 else 4),
                 7: (4, name), 12: (4, descr), 24: (2, 3 if n == 2 else 4)}[column]
        put("%s.9.2.1.%d.1.%d" % (PRT, column, n), *value)

# --- prtMediaPathTable: a long-edge duplex path
put(PRT + ".13.4.1.9.1.1", 2, 5)
put(PRT + ".13.4.1.9.1.2", 2, 3)

# --- prtMarkerSuppliesTable: four toners (type 3), waste toner (4), drums (9), fuser (15),
# transfer belt (16). Columns: marker, colorant, class, type, description, unit, max, level.
SUPPLIES = [
    (1, 1, 3, 3, "Cyan toner cartridge", 19, 100, 64),
    (2, 2, 3, 3, "Magenta toner cartridge", 19, 100, 12),
    (3, 3, 3, 3, "Yellow toner cartridge", 19, 100, -3),
    (4, 4, 3, 3, long_text("Black toner cartridge, high yield", 290), 13, 6000, 5400),
    (5, 0, 4, 4, "Waste toner container", 19, 100, 20),
    (6, 1, 3, 9, "Drum cartridge cyan", 7, 60000, 31000),
    (7, 2, 3, 9, "Drum cartridge magenta", 7, 60000, 30500),
    (8, 3, 3, 9, "Drum cartridge yellow", 7, 60000, 30100),
    (9, 4, 3, 9, "Drum cartridge black", 7, 90000, 1200),
    (10, 0, 3, 15, "Fuser unit", 7, 300000, 210000),
    (11, 0, 3, 16, "Transfer belt", 7, 200000, -2),
]
for column in (2, 3, 4, 5, 6, 7, 8, 9):
    for n, colorant, cls, kind, descr, unit, maximum, level in SUPPLIES:
        value = {2: (2, 1), 3: (2, colorant), 4: (2, cls), 5: (2, kind), 6: (4, descr),
                 7: (2, unit), 8: (2, maximum), 9: (2, level)}[column]
        put("%s.11.1.1.%d.1.%d" % (PRT, column, n), *value)

# --- prtAlertTable: severity, training, group, group index, location, code, description, time
ALERTS = [
    (1, 4, 3, 11, 3, 0, 1104, "Yellow toner low"),
    (2, 3, 3, 8, 20, 0, 808, "Bypass tray empty"),
    (3, 3, 4, 6, 1, 301, 501, "Front door open"),
    (4, 4, 3, 9, 5, 0, 902, "Finisher tray 5 almost full"),
    (5, 5, 2, 5, 1, 0, 7, long_text("Configuration changed: option slot 20 firmware updated", 300)),
    (6, 3, 4, 13, 1, 1330, 8, "Paper jam in the finisher transport"),
]
for column in (2, 3, 4, 5, 6, 7, 8, 9):
    for n, severity, training, group, gindex, location, code, descr in ALERTS:
        value = {2: (2, severity), 3: (2, training), 4: (2, group), 5: (2, gindex),
                 6: (2, location), 7: (2, code), 8: (4, descr), 9: (67, 8600000 + n * 1000)}[column]
        put("%s.18.1.1.%d.1.%d" % (PRT, column, n), *value)

# --- the private job tables: 100 jobs of device 1, indexed by the job identifier as a
# length-prefixed string. Every third job (and job 100) carries the kind value 17.
STATE_TEXTS = {1: "Printing", 2: "Waiting", 3: "Held", 4: "Completed", 5: "Cancelled",
               6: "Error: paper jam"}
texts = dict(STATE_TEXTS)


def date_and_time(year, month, day, hour, minute, second, utc=False):
    octets = [year >> 8, year & 0xFF, month, day, hour, minute, second, 0]
    if utc:
        octets += [ord("+"), 1, 0]
    return "".join("%02x" % o for o in octets)


JOBS = []
for j in range(1, 101):
    job_id = "JB%06d" % (260000 + j)
    if j == 100:
        job_id = "LONGJOB-0100"  # more than eight octets: the identifier keeps eight
    owner = 1000 + j
    texts[owner] = "user%02d" % (j % 23)
    name = 2000 + j
    texts[name] = "Quarterly report %03d.pdf" % j
    if j == 7:
        texts[name] = long_text("Job 7 document with a very long name", 300)
    kind_type = PRIV + ".58.2.%d" % (j % 14)  # 0 and 13 lie outside the type texts
    JOBS.append(dict(
        index="1.%d.%s" % (len(job_id), ".".join(str(ord(c)) for c in job_id)),
        type=kind_type, kind=17 if j % 3 == 0 or j == 100 else (j % 5) + 1, value10=j % 4,
        pages=j * 3 if j != 50 else 4294967295, sheets=(j * 3 + 1) // 2, owner=owner,
        name=name, state=(j % 6) + 1,
        text="Document %03d from host ws-%02d" % (j, j % 11) if j != 42 else
        long_text("Document 042 with a long host text", 290),
        submitted=date_and_time(2026, 12, 15, 8 + j // 10, (j * 7) % 60, (j * 13) % 60),
        started=date_and_time(2026, 12, 15, 8 + j // 10, (j * 7 + 1) % 60, j % 60, utc=j % 2 == 0),
        finished=date_and_time(2026, 12, 15, 9 + j // 10, (j * 7 + 2) % 60, 0) if j % 6 != 1
        else "",
    ))
JOB_COLUMNS = [(JOB6, 3, 4, "text"), (JOB6, 4, 6, "type"), (JOB6, 5, 2, "owner"),
               (JOB6, 6, 2, "name"), (JOB6, 9, 2, "kind"), (JOB6, 10, 2, "value10"),
               (JOB10, 7, 2, "state"), (JOB10, 10, "4x", "submitted"),
               (JOB16, 4, "4x", "started"), (JOB16, 5, 66, "pages"), (JOB16, 6, 66, "sheets"),
               (JOB16, 7, "4x", "finished")]
for table, column, tag, key in JOB_COLUMNS:
    for job in JOBS:
        put("%s.%d.%s" % (table, column, job["index"]), tag, job[key])
# The device texts of the jobs in the private character set.
for key, text in texts.items():
    put("%s.1.%d.%d" % (TEXT, key, CHARSET_UTF8), 4, text)
# The cancel column of every job.
for job in JOBS:
    put("%s.101.%s" % (CANCEL, job["index"][2:]), 2, 0)

# --- the option object's private values, as the colour model has them
put(PRIV + ".53.13.2.1.6.1.1.1", 2, 1)
put(PRIV + ".53.13.2.1.6.1.1.2", 2, 0)
put(PRIV + ".53.13.2.1.6.1.1.4", 2, 0)
put(PRIV + ".53.13.2.1.6.1.1.5", 2, 12)
put(PRIV + ".53.13.2.1.6.1.1.6", 2, 1)
put(PRIV + ".53.13.2.1.6.104.1.1", 2, 2)
put(PRIV + ".64.4.2.1.5.10.13124141", 2, 0)
put(PRIV + ".64.4.2.1.5.10.13124142", 2, 1)
put(PRIV + ".64.4.2.1.5.10.13124143", 2, 2000)
put(PRIV + ".64.4.2.1.7.10.19159104", 4, "SELVANE_FULLCOLOUR")
put(PRIV + ".74.5.2.1.4.11", 2, 2)
put(PRIV + ".74.6.2.1.7.2.101.143.48", 2, 1)
for n, value in enumerate((7, 0, 33, -1, 5), 1):
    put("1.3.6.1.4.1.32473.2.2.9999.960.101.%d.0" % n, 2, value)

# An SNMPv1 GETNEXT past the last object fails the walk: one object after every table.
put("1.3.6.2.1", 2, 0)


def key(record):
    return [int(part) for part in record[0].split(".")]


records.sort(key=key)
assert len(set(r[0] for r in records)) == len(records), "duplicate OID"
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fullcolour.snmprec"), "w",
          encoding="ascii", newline="\n") as out:
    for oid, tag, value in records:
        out.write("%s|%s|%s\n" % (oid, tag, value))

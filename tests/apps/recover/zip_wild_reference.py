#!/usr/bin/python3
"""Zip archives as they are found in the wild, made during the run by
Python's zipfile and by Info-ZIP's zip, restored through CorvaneRecover's run
code by recover_bench (the zip page, and whole-directory mode for a folder
inside an archive) and compared with their sources by SHA-256:

    zip_wild_reference.py WINE_SESSION WINE_ROOT RECOVER_BENCH_EXE OUT_DIR

- bytes after the end record (1, 17 and 4,096, with and without an archive
  comment; zeros up to 512 and 10,240 bytes): restored, and the restore log
  tells how many; more than 64 KiB after it: not a zip archive, as for
  every common reader;
- bytes before the first record (43 bytes, 64 KiB, Info-ZIP's unzipsfx)
  with the offsets not adjusted: restored, the log tells how many; the same
  adjusted by "zip -A": restored as they are;
- entries whose DOS date is 0: restored, one log line each, no error;
- a classic end record of all ones beside ZIP64 records that hold the
  values: restored; a real classic value that differs from the ZIP64 one:
  refused;
- central records whose sizes, offset and disk number are all left to
  their ZIP64 field (disk 0xFFFF, the real disk after the offset), as some
  tools write every entry of a ZIP64 archive: restored, and read by
  Info-ZIP's unzip and zipfile too; the field's disk past the last segment,
  or no disk in the field: refused;
- damaged archives (a directory that does not fit, an offset outside the
  file, a first local header that does not match after the shift):
  refused, nothing written.

"Nothing written" is no file and no folder in the target.
"""
import hashlib
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures"))
from restore_reference import Wine, win_path  # noqa: E402
from zip_page_reference import tree  # noqa: E402

END = struct.Struct("<IHHHHIIH")
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
ZIP64_END = struct.Struct("<IQHHIIQQQQ")
LOCATOR = struct.Struct("<IIQI")
DATE = (2020, 1, 1, 0, 0, 0)


def sources():
    rng = random.Random(49)
    return {
        "a.txt": b"".join(b"line %d of a text that compresses well\n" % i for i in range(3000)),
        "docs/noise.bin": bytes(rng.getrandbits(8) for _ in range(20000)),
        "docs/deep/small.txt": b"small\n",
    }


def sha(data):
    return hashlib.sha256(data).hexdigest()


def by_zipfile(files, comment=b"", date=DATE):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(files):
            z.writestr(zipfile.ZipInfo(name, date_time=date), files[name], compress_type=zipfile.ZIP_DEFLATED)
        z.comment = comment
    return buffer.getvalue()


def by_zip(src, work, comment=None):
    archive = os.path.join(work, "made-by-zip.zip")
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["zip", "-q", "-r", "-X", archive, "."], cwd=src, check=True)
    if comment is not None:
        subprocess.run(["zip", "-q", "-z", archive], input=comment, check=True)
    with open(archive, "rb") as f:
        return f.read()


def adjusted(data, work):
    """The archive with its offsets adjusted for the bytes before it, by zip -A."""
    path = os.path.join(work, "adjust.zip")
    with open(path, "wb") as f:
        f.write(data)
    subprocess.run(["zip", "-q", "-A", path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


def end_record(data):
    """(position, fields) of the end record of an archive without comment or bytes after it."""
    pos = len(data) - END.size
    fields = list(END.unpack_from(data, pos))
    assert fields[0] == 0x06054B50
    return pos, fields


def with_end(data, **changes):
    """The archive with fields of its end record replaced."""
    pos, fields = end_record(data)
    names = ["sig", "disk", "dir_disk", "disk_entries", "entries", "dir_size", "dir_offset", "comment"]
    for key, value in changes.items():
        fields[names.index(key)] = value
    return data[:pos] + END.pack(*fields)


def zip64_ends(data, classic):
    """The archive with a ZIP64 end record and locator holding the values
    and a classic end record of these fields (all ones unless given)."""
    pos, fields = end_record(data)
    _, _, _, disk_entries, entries, size, offset, _ = fields
    body = data[:pos]
    record = ZIP64_END.pack(0x06064B50, 44, 45, 45, 0, 0, disk_entries, entries, size, offset)
    locator = LOCATOR.pack(0x07064B50, 0, len(body), 1)
    values = dict(disk=0xFFFF, dir_disk=0xFFFF, disk_entries=0xFFFF, entries=0xFFFF, dir_size=0xFFFFFFFF,
                  dir_offset=0xFFFFFFFF)
    values.update(classic)
    end = END.pack(0x06054B50, values["disk"], values["dir_disk"], values["disk_entries"], values["entries"],
                   values["dir_size"], values["dir_offset"], 0)
    return body + record + locator + end


def zip64_fields(data, disk=0, with_disk=True):
    """The archive with every central record's sizes, offset and disk
    number start left to a ZIP64 field (the record holding the sentinels,
    the field the values, disk as its last 4 bytes unless left out), behind
    a classic end record of all ones and ZIP64 records."""
    _, fields = end_record(data)
    _, _, _, _, entries, _, offset, _ = fields
    directory = b""
    pos = offset
    for _ in range(entries):
        record = list(CENTRAL.unpack_from(data, pos))
        name_length, extra_length, comment_length = record[10:13]
        csize, usize, local = record[8], record[9], record[16]
        rest = data[pos + CENTRAL.size:pos + CENTRAL.size + name_length + extra_length + comment_length]
        values = struct.pack("<QQQ", usize, csize, local) + (struct.pack("<I", disk) if with_disk else b"")
        field = struct.pack("<HH", 0x0001, len(values)) + values
        record[8] = record[9] = record[16] = 0xFFFFFFFF
        record[13] = 0xFFFF
        record[11] = extra_length + len(field)
        # The field first, before any field the record had.
        directory += CENTRAL.pack(*record) + rest[:name_length] + field + rest[name_length:]
        pos += CENTRAL.size + name_length + extra_length + comment_length
    classic = END.pack(0x06054B50, 0, 0, entries, entries, len(directory), offset, 0)
    return zip64_ends(data[:offset] + directory + classic, {})


def read_by_others(data, work):
    """What Info-ZIP's unzip -t and Python's zipfile make of the archive: a
    text of what went wrong, empty when both read every entry."""
    path = os.path.join(work, "others.zip")
    with open(path, "wb") as f:
        f.write(data)
    tested = subprocess.run(["unzip", "-t", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if tested.returncode != 0:
        return "unzip -t: exit %d\n%s" % (tested.returncode, tested.stdout.decode("utf-8", "replace"))
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            bad = z.testzip()
            if bad is not None:
                return "zipfile: %s is damaged" % bad
    except zipfile.BadZipFile as e:
        return "zipfile: %s" % e
    return ""


def junk(n, seed):
    data = bytes(random.Random(seed).getrandbits(8) for _ in range(n))
    assert b"PK\x05\x06" not in data
    return data


def padded(data, block):
    return data + bytes(-len(data) % block)


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    session, root, bench, out = sys.argv[1:5]
    shutil.rmtree(out, ignore_errors=True)
    src = os.path.join(out, "src")
    files = sources()
    for name, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    work = os.path.join(out, "work")
    os.makedirs(work)
    wine = Wine(session, root)
    expected = {name: sha(data) for name, data in files.items()}

    made = {
        "zipfile": by_zipfile(files),
        "zipfile with comment": by_zipfile(files, b"an archive comment"),
        "zip": by_zip(src, work),
        "zip with comment": by_zip(src, work, b"a comment of zip\n"),
    }
    small = {"one.txt": b"one\n", "two.txt": b"two\n"}
    with open("/usr/bin/unzipsfx", "rb") as f:
        sfx = f.read()

    # (label, archive bytes, files expected or None when refused, log texts with their counts)
    cases = []
    at_end = "The archive has %d extra bytes at its end"
    at_start = "The archive has %d extra bytes at its beginning"

    for label, data in made.items():
        for n in (1, 17, 4096):
            cases.append(("%s, %d bytes after" % (label, n), data + junk(n, n), expected, {at_end % n: 1}))
        cases.append(("%s, 65,537 zeros after (not found)" % label, data + bytes(65537), None, {}))
        cases.append(("%s, 65,537 bytes after (not found)" % label, data + junk(65537, 7), None, {}))
    for label in ("zipfile", "zip"):
        data = made[label]
        for block in (512, 10240):
            cases.append(("%s, zeros up to %d bytes" % (label, block), padded(data, block), expected,
                          {at_end % (-len(data) % block): 1}))
        for n in (43, 65536):
            before = junk(n, 1000 + n)
            cases.append(("%s, %d bytes before" % (label, n), before + data, expected,
                          {at_start % n: 1, "extra bytes at its end": 0}))
            cases.append(("%s, %d bytes before, zip -A" % (label, n), adjusted(before + data, work), expected,
                          {"extra bytes": 0}))
        cases.append(("%s after unzipsfx" % label, sfx + data, expected, {at_start % len(sfx): 1}))
        cases.append(("%s after unzipsfx, zip -A" % label, adjusted(sfx + data, work), expected, {"extra bytes": 0}))
        cases.append(("%s after unzipsfx, 17 bytes after" % label, sfx + data + junk(17, 17), expected,
                      {at_start % len(sfx): 1, at_end % 17: 1}))

    # Entries without a date: restored with the time of the restore.
    no_date = by_zipfile(small, date=(1980, 0, 0, 0, 0, 0))
    assert no_date[10:14] == bytes(4)
    date_line = "The archive holds no valid date for this file"
    cases.append(("zipfile, DOS date 0 on two entries", no_date, {k: sha(v) for k, v in small.items()},
                  {date_line: 2, "2 files copied (No errors)": 1, "***": 0}))

    # A classic end record of all ones beside the ZIP64 records.
    base = by_zipfile(small)
    _, fields = end_record(base)
    cases.append(("zipfile, classic end record all ones beside ZIP64 records", zip64_ends(base, {}),
                  {k: sha(v) for k, v in small.items()}, {}))
    for field, value in (("entries", 3), ("dir_offset", fields[6] + 1), ("dir_size", fields[5] - 1)):
        cases.append(("zipfile, ZIP64 records, classic %s real and different" % field,
                      zip64_ends(base, {field: value}), None, {}))

    # Every central record's disk number in its ZIP64 field.
    disk_zip64 = zip64_fields(base)
    cases.append(("zipfile, ZIP64 fields with sizes, offset and disk 0 in every record", disk_zip64,
                  {k: sha(v) for k, v in small.items()}, {}))
    cases.append(("zipfile, ZIP64 fields with disk 1 in an archive of one segment", zip64_fields(base, disk=1), None,
                  {}))
    cases.append(("zipfile, ZIP64 fields with the disk sentinel but no disk", zip64_fields(base, with_disk=False),
                  None, {}))

    # Damaged archives: refused as before.
    data = made["zipfile"]
    cases.append(("directory size that does not fit", with_end(data, dir_size=len(data)), None, {}))
    cases.append(("directory size that does not fit, 17 bytes after",
                  with_end(data, dir_size=len(data)) + junk(17, 17), None, {}))
    cases.append(("directory offset outside the file", with_end(data, dir_offset=len(data) + 100), None, {}))
    cases.append(("directory offset outside the file, 43 bytes before",
                  junk(43, 43) + with_end(data, dir_offset=len(data) + 100), None, {}))
    wrong_name = bytearray(data)
    wrong_name[30] ^= 0x01  # the first local header's name
    cases.append(("43 bytes before, first local header's name differs", junk(43, 43) + bytes(wrong_name), None, {}))
    wrong_method = bytearray(data)
    wrong_method[8] = 0  # stored instead of deflated
    cases.append(("43 bytes before, first local header's method differs", junk(43, 43) + bytes(wrong_method), None,
                  {}))
    no_header = bytearray(data)
    no_header[0] = 0x51  # no local header signature
    cases.append(("43 bytes before, no local header there", junk(43, 43) + bytes(no_header), None, {}))

    failures = 0

    def check(label, ok, detail=""):
        nonlocal failures
        print("%s %s%s" % ("ok" if ok else "FAIL", label, (": " + detail) if detail and not ok else ""), flush=True)
        failures += 0 if ok else 1

    def restore(index, label, data, mode_args, suffix=""):
        box = os.path.join(out, "case%02d" % index)
        shutil.rmtree(box, ignore_errors=True)
        os.makedirs(box)
        archive = os.path.join(box, "archive.zip")
        with open(archive, "wb") as f:
            f.write(data)
        target = os.path.join(box, "target")
        code, stdout, _ = wine.run(bench, mode_args + [win_path(archive) + suffix, win_path(target)])
        got, folders = tree(target) if os.path.isdir(target) else ({}, set())
        log_path = os.path.join(box, "recover_bench.log")
        log = ""
        if os.path.exists(log_path):
            with open(log_path, encoding="utf-8-sig", errors="replace") as f:
                log = f.read()
        return code, stdout.decode("utf-8", "replace").strip().splitlines(), got, folders, log

    # The archive with disk numbers in ZIP64 fields is one that other
    # readers take.
    others = read_by_others(disk_zip64, work)
    check("ZIP64 fields with disk 0: read by unzip -t and zipfile", others == "", others)

    for index, (label, data, want, texts) in enumerate(cases):
        code, lines, got, folders, log = restore(index, label, data, ["--mode", "zip"])
        if want is None:
            check(label + ": refused, nothing written", code == 1 and got == {} and folders == set(),
                  "exit %s, files %s, folders %s, %s" % (code, sorted(got), sorted(folders), lines[-2:]))
            continue
        check(label + ": restored byte for byte", code == 0 and got == want,
              "exit %s, missing %s, differing %s, %s" % (
                  code, sorted(set(want) - set(got)), sorted(k for k in want if k in got and got[k] != want[k]),
                  lines[-2:]))
        for text, count in texts.items():
            found = sum(1 for line in log.splitlines() if text in line)
            check("%s: %d log line(s) \"%s\"" % (label, count, text), found == count,
                  "%d found in\n%s" % (found, log))

    # Whole-directory mode on a folder inside such an archive.
    docs = {k: v for k, v in expected.items() if k.startswith("docs/")}
    for label, data, texts in (("zip after unzipsfx", sfx + made["zip"], {at_start % len(sfx): 1}),
                               ("zipfile with comment, 17 bytes after", made["zipfile with comment"] + junk(17, 17),
                                {at_end % 17: 1})):
        code, lines, got, _, log = restore(len(cases), label, data, ["--mode", "dir"], "\\docs")
        check(label + ": docs in whole-directory mode", code == 0 and got == docs,
              "exit %s, files %s, %s" % (code, sorted(got), lines[-2:]))
        for text, count in texts.items():
            found = sum(1 for line in log.splitlines() if text in line)
            check("%s in whole-directory mode: log line \"%s\"" % (label, text), found == count, log)

    # Whole-directory mode over folder entries and files without a date:
    # each keeps the time of the restore, one log line each, no error.
    undated = io.BytesIO()
    with zipfile.ZipFile(undated, "w") as z:
        for name in ("docs/", "docs/sub/"):
            z.writestr(zipfile.ZipInfo(name, date_time=(1980, 0, 0, 0, 0, 0)), b"")
        for name, data in small.items():
            z.writestr(zipfile.ZipInfo("docs/sub/" + name, date_time=(1980, 0, 0, 0, 0, 0)), data)
    code, lines, got, _, log = restore(len(cases) + 1, "undated", undated.getvalue(), ["--mode", "dir"], "\\docs")
    check("folders and files without a date in whole-directory mode: restored",
          code == 0 and got == {"docs/sub/" + k: sha(v) for k, v in small.items()},
          "exit %s, files %s, %s" % (code, sorted(got), lines[-2:]))
    for text, count in (("no valid date for this file", 2), ("no valid date for this folder", 2), ("***", 0)):
        found = sum(1 for line in log.splitlines() if text in line)
        check("folders and files without a date: %d log line(s) \"%s\"" % (count, text), found == count, log)

    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

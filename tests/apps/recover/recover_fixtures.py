#!/usr/bin/python3
"""A backup folder for the end-to-end tests of CorvaneRecover, one file of
every kind it restores, and what restoring each must give.

usage: recover_fixtures.py OUTDIR

OUTDIR/backup      a.txt.gz, photo.jpg.gze, notes.txt.enc (password below),
                   letter.odt.zip (one packed file), mail.zip (several
                   entries, restored unchanged), readme.txt
OUTDIR/large       big.bin.gze, large enough to stop or pause a run in it
OUTDIR/damaged     bad.txt.gz, whose CRC does not match its data
OUTDIR/manifest.txt  "<sha256>  <restored name>" per file of backup
"""
import hashlib
import os
import random
import sys
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures"))
from gz_fixtures import enc_file, enc_key_mode, gz_file, gze_key_mode  # noqa: E402

PASSWORD = "Corvane-Test-2026"
# 2020-01-01, so that "Only older" restores into an empty folder as well.
MTIME = 1577836800


def text(n, seed):
    rng = random.Random(seed)
    words = ["backup", "restore", "Corvane", "folder", "archive", "\u00e4\u00f6\u00fc", "data", "file"]
    return (" ".join(rng.choice(words) for _ in range(n)) + "\n").encode("utf-8")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (MTIME, MTIME))


def main(out):
    rng = random.Random(14)
    backup = os.path.join(out, "backup")
    large = os.path.join(out, "large")
    os.makedirs(backup, exist_ok=True)
    os.makedirs(large, exist_ok=True)
    expected = {}

    plain = text(3000, 1)
    write(os.path.join(backup, "a.txt.gz"), gz_file(plain, rng, name="a.txt", mtime=MTIME))
    expected["a.txt"] = plain

    plain = bytes(rng.randrange(256) for _ in range(40000))
    write(os.path.join(backup, "photo.jpg.gze"),
          gz_file(plain, rng, name="photo.jpg", mtime=MTIME, password=PASSWORD, mode=gze_key_mode(PASSWORD)))
    expected["photo.jpg"] = plain

    plain = text(500, 2)
    write(os.path.join(backup, "notes.txt.enc"), enc_file(plain, rng, PASSWORD, enc_key_mode(PASSWORD)))
    expected["notes.txt"] = plain

    # The engine marks a zip of one packed file with flag bit 7 in its
    # local and central headers (zipfile does not keep such a bit).
    plain = text(2000, 3)
    single = os.path.join(backup, "letter.odt.zip")
    with zipfile.ZipFile(single, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("letter.odt", date_time=(2020, 1, 1, 0, 0, 0)), plain,
                   compress_type=zipfile.ZIP_DEFLATED)
    with open(single, "rb") as f:
        data = bytearray(f.read())
    data[6] |= 0x80
    central = data.rindex(b"PK\x01\x02")
    data[central + 8] |= 0x80
    write(single, bytes(data))
    expected["letter.odt"] = plain

    mail = os.path.join(backup, "mail.zip")
    with zipfile.ZipFile(mail, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("inbox/1.eml", text(200, 4))
        z.writestr("inbox/2.eml", text(300, 5))
        z.writestr("sent/1.eml", text(100, 6))
    os.utime(mail, (MTIME, MTIME))
    with open(mail, "rb") as f:
        expected["mail.zip"] = f.read()

    plain = text(50, 7)
    write(os.path.join(backup, "readme.txt"), plain)
    expected["readme.txt"] = plain

    with open(os.path.join(out, "manifest.txt"), "w", encoding="utf-8", newline="\n") as f:
        for name in sorted(expected):
            f.write("%s  %s\n" % (hashlib.sha256(expected[name]).hexdigest(), name))

    damaged = os.path.join(out, "damaged")
    os.makedirs(damaged, exist_ok=True)
    packed = bytearray(gz_file(text(300, 8), rng, name="bad.txt", mtime=MTIME))
    packed[-8] ^= 0xFF  # the CRC of the trailer
    write(os.path.join(damaged, "bad.txt.gz"), bytes(packed))

    big = os.urandom(64 * 1024 * 1024)
    write(os.path.join(large, "big.bin.gze"),
          gz_file(big, rng, name="big.bin", mtime=MTIME, password=PASSWORD, mode=gze_key_mode(PASSWORD), level=1))


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/python3
"""Makes the benchmarks' big zip archive: ENTRIES small stored files in one
folder ("big/file-000000.txt" on), so that the listing, the folder of that
many rows and the extraction of the first and the last entry can be timed.

    bench_zip.py ENTRIES ARCHIVE
"""
import sys
import zipfile


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit():
        sys.exit(__doc__)
    entries, archive = int(sys.argv[1]), sys.argv[2]
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        for i in range(entries):
            info = zipfile.ZipInfo("big/file-%06d.txt" % i, date_time=(2026, 1, 2, 3, 4, 6))
            z.writestr(info, b"entry %06d\n" % i)


if __name__ == "__main__":
    main()

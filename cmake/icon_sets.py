"""Builds the icon-set archives <group>-<style>.zip from a folder of SVG icons.

    icon_sets.py NAMES ICON_DIR STYLE OUT_DIR GROUP...

NAMES is ui/icons/names.txt (name, groups separated by commas, users; tab
separated, "#" starts a comment line). Each archive holds <name>.svg for every
name of its group. The archives are the same bytes on every build: entries
sorted, fixed time stamps and attributes, so an unchanged icon set does not
look changed to an installer or a package diff.
"""
import os
import sys
import zipfile

FIXED_TIME = (2020, 1, 1, 0, 0, 0)


def read_groups(names_file):
    groups = {}
    with open(names_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) < 2 or not fields[0] or not fields[1]:
                sys.exit(f"{names_file}:{number}: expected name<TAB>groups<TAB>users")
            for group in fields[1].split(","):
                groups.setdefault(group.strip(), set()).add(fields[0])
    return groups


def write_zip(path, icon_dir, names):
    temp = path + ".tmp"
    with zipfile.ZipFile(temp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name in sorted(names):
            source = os.path.join(icon_dir, name + ".svg")
            try:
                with open(source, "rb") as f:
                    data = f.read()
            except OSError as error:
                sys.exit(f"{source}: {error.strerror}")
            entry = zipfile.ZipInfo(name + ".svg", FIXED_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0
            entry.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
            archive.writestr(entry, data)
    os.replace(temp, path)


def main(argv):
    if len(argv) < 6:
        sys.exit(__doc__)
    names_file, icon_dir, style, out_dir = argv[1:5]
    wanted = argv[5:]
    groups = read_groups(names_file)
    unknown = sorted(set(groups) - set(wanted))
    if unknown:
        sys.exit(f"{names_file}: groups without an archive: {', '.join(unknown)}")
    os.makedirs(out_dir, exist_ok=True)
    for group in wanted:
        write_zip(os.path.join(out_dir, f"{group}-{style}.zip"), icon_dir, groups.get(group, ()))


if __name__ == "__main__":
    main(sys.argv)

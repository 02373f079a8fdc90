#!/usr/bin/env bash
# The main job of the suite, shown: CorvaneRecover restores a backup folder.
#
#   bash tools/demo.sh
#
# Writes a demo backup folder into build/demo/backup with our own engine
# code (gz, gze, enc, a zip of one packed file, a zip of mails, a plain file,
# older copies and a SHA-256 manifest) and opens it in CorvaneRecover under
# Wine with its files preselected.
# - With a reachable X display the window opens there; restore the files
#   yourself (the script says where to and the password).
# - Without one it runs on the Xvfb screen of its own Wine session, restores
#   everything into build/demo/restored as a user would, saves
#   build/screenshots/demo-recover-open.png and demo-recover-done.png, prints
#   the restore log and checks every restored file against the manifest:
#   exit code 0 only when all match.
# Sets the machine up and builds first when build/ is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
export CORVANE_DEPS=${CORVANE_DEPS:-/var/cache/corvane-deps}
PASSWORD=Corvane-Demo-2026

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  bash tools/setup.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCORVANE_DEPS="$CORVANE_DEPS"
fi
cmake --build "$BUILD_DIR" --target CorvaneRecover demo_backup recover_demo

BUILD=$(cd "$BUILD_DIR" && pwd)
DEMO=$BUILD/demo
winpath() { printf 'Z:%s' "${1//\//\\}"; }

rm -rf "$DEMO/backup" "$DEMO/restored"
mkdir -p "$DEMO"

# A reachable display of the user's own: the window opens there.
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  export WINEPREFIX=$DEMO/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  WINE=$(command -v wine64 || command -v wine)
  "$WINE" "$BUILD/tools/demo_backup/demo_backup.exe" "$(winpath "$DEMO/backup")" "$PASSWORD"
  cat <<TEXT

CorvaneRecover opens with the demo backup folder and its files selected.
  1. Tick "zip files" under "Unpack and decrypt" to see the two zip files
     among the files, and select all of them (Ctrl+A).
  2. Type $(winpath "$DEMO/restored") into "Restore to:".
  3. Press "Restore", answer "Yes" to create the folder, and enter the
     password $PASSWORD for photo.jpg.gze and notes.txt.enc.
  4. Tick "View Restore log" in the summary to read the log.
Check the restored files afterwards with
  cd build/demo/restored && grep -v / ../backup/manifest.sha256 | sha256sum -c
TEXT
  exec "$WINE" "$BUILD/bin/CorvaneRecover.exe" "/path:$(winpath "$DEMO/backup")" \
    report.docx.gz photo.jpg.gze notes.txt.enc readme.txt
fi

# No display: the demo's own Wine session on Xvfb, driven by recover_demo.
SESSION=$SRC/tests/harness/wine.sh
ROOT=$BUILD/wine-demo
mkdir -p "$ROOT" "$BUILD/screenshots"
export CORVANE_WINE_SESSION=$SESSION CORVANE_WINE_ROOT=$ROOT
export CORVANE_SCREENSHOTS=$(winpath "$BUILD/screenshots")
trap 'bash "$SESSION" "$ROOT" stop >/dev/null 2>&1 || true' EXIT
bash "$SESSION" "$ROOT" run "$BUILD/tools/demo_backup/demo_backup.exe" "$(winpath "$DEMO/backup")" "$PASSWORD"
rm -f "$ROOT"/prefix/drive_c/users/*/AppData/Roaming/Corvane6/CorvaneRecover.log
status=0
bash "$SESSION" "$ROOT" run "$BUILD/tools/recover_demo/recover_demo.exe" "$(winpath "$BUILD/bin/CorvaneRecover.exe")" \
  "$(winpath "$DEMO/backup")" "$(winpath "$DEMO/restored")" "$PASSWORD" || status=$?

echo
echo "Pictures: $BUILD/screenshots/demo-recover-open.png, $BUILD/screenshots/demo-recover-done.png"
echo "Restore log:"
for log in "$ROOT"/prefix/drive_c/users/*/AppData/Roaming/Corvane6/CorvaneRecover.log; do
  [ -f "$log" ] && sed '1s/^\xEF\xBB\xBF//' "$log" | tr -d '\r' | sed 's/^/  /'
done
echo
if [ "$status" -ne 0 ]; then
  echo "The demo run did not finish (recover_demo exit code $status)." >&2
  exit 1
fi
# The folder's own files; the older copies stay in the backup.
echo "Restored files against the manifest:"
(cd "$DEMO/restored" && grep -v / "$DEMO/backup/manifest.sha256" | sha256sum -c)

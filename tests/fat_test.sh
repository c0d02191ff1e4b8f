#!/usr/bin/env bash
# Whole sessions on a FAT file system (the file system of the USB sticks that projects are carried
# on): a FAT image made with mkfs.vfat, mounted by the kernel's vfat driver or else through FUSE
# (fusefat). In the volume's root folder (whose time stamp FAT leaves at 1970) and in a folder
# below it (stamped in two-second ticks), catmnt adds map files written in lower case and in 8.3
# form, and map files made between the ADDs of one piped session, each made right before the
# line that adds it. Console and project file must be byte for byte those of the same session on
# the build's own disk with the files there from the start. Exits 77 (skipped) when no FAT volume
# can be mounted here.
# Usage: fat_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: fat_test.sh BUILD_DIR}" && pwd)
catmnt=$build/catmnt
suite=$build/catsuite

skip() {
  echo "fat_test: SKIPPED: $*"
  exit 77
}
command -v mkfs.vfat >/dev/null || PATH=$PATH:/sbin:/usr/sbin
command -v mkfs.vfat >/dev/null || skip "no mkfs.vfat (Debian package dosfstools)"

work=$(mktemp -d)
mnt=$work/fat
mounted=""
cleanup() {
  cd /
  if [ -n "$mounted" ] && mountpoint -q "$mnt"; then
    if [ "$mounted" = fuse ]; then fusermount -u "$mnt" 2>/dev/null || fusermount3 -u "$mnt" 2>/dev/null || true; fi
    mountpoint -q "$mnt" && { umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true; }
  fi
  if mountpoint -q "$mnt" 2>/dev/null; then
    echo "fat_test: could not unmount $mnt" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

truncate -s 64M "$work/fat.img"
mkfs.vfat -n CATMNT "$work/fat.img" >/dev/null
mkdir "$mnt"
how=""
if [ "$(id -u)" -eq 0 ] && mount -t vfat -o loop "$work/fat.img" "$mnt" 2>/dev/null; then
  mounted=kernel
  how="the kernel's vfat driver"
elif command -v fusefat >/dev/null && [ -e /dev/fuse ] && fusefat -o rw+ "$work/fat.img" "$mnt" >/dev/null 2>&1 &&
     mountpoint -q "$mnt"; then
  mounted=fuse
  how="FUSE (fusefat)"
else
  skip "no FAT volume can be mounted here (no vfat driver or no root; no fusefat or /dev/fuse)"
fi
echo "fat_test: FAT image mounted by $how"
# Whether the volume keeps a write at the start of a file over an earlier one through the same
# open file, as catmnt rewrites a project file's first record: fusefat 0.1a puts it after the
# earlier write instead. Where it does not keep it, the files catmnt writes cannot be compared
# and only the console is.
printf 'ZZZZZZZZ' >"$mnt/PROBE"
perl -e 'open(my $f, "+<", $ARGV[0]) or die; syswrite($f, "AAAA"); sysseek($f, 0, 0); syswrite($f, "CCCC");' "$mnt/PROBE"
keeps=1
[ "$(head -c 8 "$mnt/PROBE")" = CCCCZZZZ ] || keeps=0
rm -f "$mnt/PROBE"
[ "$keeps" -eq 1 ] ||
  echo "fat_test: NOTE: $how misplaces a write at the start of a file after an earlier write through the same open file; the project files are not compared, the console is"

failures=0
fail() {
  echo "fat_test: FAILED: $*" >&2
  failures=$((failures + 1))
}

# project DIR: a project in DIR with one map whose file has its name as typed. Its files are made
# and initialized (by a first session) on the build's disk and copied, so that every session starts
# from the same files whatever the volume keeps of writes (see above).
project() {
  local made=$work/made
  rm -rf "$made"
  mkdir -p "$made" "$1"
  "$suite" -C "$made" open PROJ.DT --master MASTER >/dev/null
  "$suite" -C "$made" map ROADS --type 2 --items 40 --subj 3
  (cd "$made" && echo 1 | "$catmnt" >/dev/null) || fail "the project could not be initialized"
  "$suite" -C "$made" open PROJ.DT --master MASTER >/dev/null  # the state files anew, the rest kept
  cp "$made"/* "$1"/
}
# Map files: the name on the disk, the name typed at ADD, and catsuite's header words.
maps=(
  "lakes|LAKES|--type 7 --rows 10 --cols 20 --subj 4 --word185 258 --word191 9"
  "soils.hd|SOILS|--type 17"
  "roadside|ROADSIDE12|--type 3 --items 7 --subj 2"
  "riversid.hd|RIVERSIDE12|--type 12 --items 8 --subj 5"
  "WELLS.HD|WELLS|--type 1 --items 3 --subj 1"
  "FORESTRY|FORESTRY99|--type 16"
)
addMap() {  # addMap DIR ENTRY
  local disk words
  IFS='|' read -r disk _ words <<<"$2"
  # shellcheck disable=SC2086
  "$suite" -C "$1" map "$disk" $words
}
typed() { local t; IFS='|' read -r _ t _ <<<"$1"; echo "$t"; }

script() {
  echo "2 ROADS"
  for m in "${maps[@]}"; do echo "2 $(typed "$m")"; done
  echo 4
  echo 1
}

# compare NAME DIR OUT: the session's console and its project files against the reference.
compare() {
  local name=$1 dir=$2 out=$3
  local added
  added=$(grep -a -o "MAP ADDED" "$out" | wc -l)
  [ "$added" -eq $((1 + ${#maps[@]})) ] || fail "$name: $added maps added of $((1 + ${#maps[@]}))"
  ! grep -a -q "CAN NOT OPEN MAP" "$out" || fail "$name: a map file was not found"
  cmp -s "$work/ref.out" "$out" || fail "$name: the console differs from the session on the build's disk"
  [ "$keeps" -eq 1 ] || return 0
  for f in PROJ.DT MASTER PROJ.AX PROJ.IP INTRPROC; do
    cmp -s "$ref/$f" "$dir/$f" || fail "$name: $f differs from the session on the build's disk"
  done
}

# The reference: the same session on the build's own disk, every map file there from the start
# under the name it has on the FAT volume.
ref=$work/ref
project "$ref"
for m in "${maps[@]}"; do addMap "$ref" "$m"; done
script | (cd "$ref" && "$catmnt" >"$ref.out" 2>&1)

# 1. The map files there from the start, in lower case and in 8.3 form.
session=0
for dir in "$mnt" "$mnt/Proj"; do
  session=$((session + 1))
  out=$work/$session.out
  project "$dir"
  for m in "${maps[@]}"; do addMap "$dir" "$m"; done
  script | (cd "$dir" && "$catmnt" >"$out" 2>&1) || fail "$dir: catmnt ended with status $?"
  compare "map files there from the start (${dir#"$work/"})" "$dir" "$out"
done

# 2. Each map file made right before the line that adds it, while the session runs: the feeder
# waits for catmnt to have answered the line before, so that the folder was listed before the file
# came, within the same tick of the folder's time stamp.
waitAnswered() {  # waitAnswered OUT N: until catmnt has answered N commands (the menu shown again)
  local tries=0
  while [ "$(grep -a -o "MAPS IN PROJECT FILE" "$1" 2>/dev/null | wc -l)" -le "$2" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 400 ] || { echo "fat_test: no answer from catmnt" >&2; return 0; }
    sleep 0.05
  done
}
for dir in "$mnt/Fed" "$mnt"; do
  if [ "$dir" = "$mnt" ]; then
    # The root again: the maps of part 1 go, the project is made anew.
    for m in "${maps[@]}"; do
      IFS='|' read -r disk _ _ <<<"$m"
      rm -f "${mnt:?}/$disk"
    done
    rm -f "$mnt/PROJ.DT" "$mnt/MASTER" "$mnt/PROJ.AX" "$mnt/PROJ.IP" "$mnt/INTRPROC" "$mnt/ROADS"
  fi
  project "$dir"
  session=$((session + 1))
  out=$work/$session.out
  : >"$out"
  {
    echo "2 ROADS"
    n=1
    waitAnswered "$out" "$n"
    for m in "${maps[@]}"; do
      addMap "$dir" "$m"
      echo "2 $(typed "$m")"
      n=$((n + 1))
      waitAnswered "$out" "$n"
    done
    echo 4
    echo 1
  } | (cd "$dir" && "$catmnt" >"$out" 2>&1) || fail "$dir: catmnt ended with status $?"
  compare "map files made during the session (${dir#"$work/"})" "$dir" "$out"
done

if [ "$failures" -gt 0 ]; then
  echo "fat_test: $failures checks failed on $how" >&2
  exit 1
fi
if [ "$keeps" -eq 1 ]; then
  echo "fat_test: all sessions on the FAT volume ($how) gave the console and files of the build's disk"
else
  echo "fat_test: all sessions on the FAT volume ($how) gave the console of the build's disk"
fi

#!/usr/bin/env bash
# Process-level comparison of the catalogue with SQLite 3 on the same discs,
# the way a person builds a catalogue: generated CDDB disc files imported with
# `rekkatool import-xmcd`, against the sqlite3 program loading the same discs
# in one transaction into one table (the track titles in one text column, as
# rekka_bench's SQLite side holds them) indexed by id and artist. For each size it prints one row per measure of the table:
# import time against SQLite, import time per disc, `show ID` against a
# select by id, the letter page against the letter query, `put ID Title` against
# an update of that disc's title (each its own transaction), file size against
# SQLite's, and the fsyncs of one put and of one update (by strace, when there). `show` and the page are timed in pairs with SQLite's query, and
# the median of 31 pairs' ratios is printed beside the median times.
#   bench/catalogue_vs_sqlite.sh [BUILD_DIR] [SIZES...]   (default: build 1000 10000 100000)
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-1000 10000 100000}
tool=$(cd "$build" && pwd)/bin/rekkatool
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed (Debian: sqlite3)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANTREL_CONFIG_DIR="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$VANTREL_CONFIG_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The median of numbers given one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Seconds a run for RUNS runs of a command, on average, by the shell's own
# clock (reading it starts no process).
timed() { runs=$1; shift; t0=$EPOCHREALTIME; i=0; while [ $i -lt "$runs" ]; do "$@" >/dev/null; i=$((i + 1)); done; t1=$EPOCHREALTIME; echo "$t0 $t1 $runs" | awk '{printf "%.6f", ($2 - $1) / $3}'; }
# A command of a few milliseconds against SQLite's (two shell functions):
# PAIRS runs of each, in turn (ours, then SQLite's), so that both meet the
# machine in the same state. Prints the median of our times, of SQLite's and
# of the ratio of each pair.
paired() {
  pairs=$1 ours=$2 theirs=$3 j=0
  while [ $j -lt "$pairs" ]; do
    a=$(timed 1 "$ours"); b=$(timed 1 "$theirs")
    echo "$a $b"; j=$((j + 1))
  done | awk '{ a[NR] = $1; b[NR] = $2; r[NR] = $1 / $2 }
    function med(v, n,   i, j, t) { for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j > 0 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t } return v[int((n + 1) / 2)] }
    END { printf "%.6f %.6f %.3f", med(a, NR), med(b, NR), med(r, NR) }'
}

for n in $sizes; do
  d="$work/$n"; mkdir -p "$d"
  # Discs as CDDB disc files: 12 tracks each, ids spread like real ones.
  awk -v n="$n" -v xmcd="$d/discs.xmcd" -v sql="$d/discs.sql" 'BEGIN {
    srand(7);
    print "BEGIN;" > sql;
    print "CREATE TABLE disc(id INTEGER PRIMARY KEY, artist TEXT, title TEXT, category TEXT, track_count INTEGER, tracks TEXT);" > sql;
    print "CREATE INDEX disc_artist ON disc(artist);" > sql;
    for (i = 0; i < n; i++) {
      # Built from two halves: awk prints %x of 32-bit values only up to 2^31.
      hi = int(rand() * 65536); lo = int(rand() * 65535) + 1;
      hex = sprintf("%04x%04x", hi, lo); id = sprintf("%.0f", hi * 65536 + lo);
      if (seen[hex]++) { i--; continue; }
      artist = sprintf("%c%s Band %d", 65 + int(rand() * 26), "rtist", int(rand() * (n / 8 + 1)));
      title = sprintf("Album %d", i);
      printf "# xmcd\n#\n# Track frame offsets:\n" > xmcd;
      off = 150;
      for (t = 0; t < 12; t++) { printf "#\t%d\n", off > xmcd; off += 15000 + int(rand() * 5000); }
      printf "#\n# Disc length: %d seconds\n#\nDISCID=%s\nDTITLE=%s / %s\n", int(off / 75) + 2, hex, artist, title > xmcd;
      tracks = "";
      for (t = 0; t < 12; t++) {
        printf "TTITLE%d=Song number %d of %s\n", t, t + 1, title > xmcd;
        tracks = tracks sprintf("Song number %d of %s\t%d\n", t + 1, title, 15000);
      }
      printf "INSERT INTO disc VALUES(%s,'\''%s'\'','\''%s'\'','\''rock'\'',12,'\''%s'\'');\n", id, artist, title, tracks > sql;
      print "EXTD=\nPLAYORDER=\n." > xmcd;
      if (i == int(n / 2)) print hex > (xmcd ".probe");
    }
    print "COMMIT;" > sql;
  }'
  probe=$(cat "$d/discs.xmcd.probe")
  probe_dec=$(printf '%d' "0x$probe")
  # Imports of a few tens of milliseconds vary from run to run: the median
  # of five, each into a new catalogue and a new database (making the empty
  # catalogue is not timed); one at 100,000 discs.
  loads=5
  [ "$n" -ge 100000 ] && loads=1
  load=0
  while [ $load -lt $loads ]; do
    rm -f "$d/cat.rkc" "$d/cat.db"
    "$tool" create "$d/cat.rkc" >/dev/null
    timed 1 "$tool" import-xmcd "$d/cat.rkc" --category rock --existing update "$d/discs.xmcd" >>"$d/import.times"
    echo >>"$d/import.times"
    timed 1 sh -c "sqlite3 '$d/cat.db' < '$d/discs.sql'" >>"$d/sqlite.times"
    echo >>"$d/sqlite.times"
    load=$((load + 1))
  done
  t_import=$(median <"$d/import.times")
  t_sqlite=$(median <"$d/sqlite.times")
  ours_show() { "$tool" show "$d/cat.rkc" "$probe"; }
  sqlite_select() { sqlite3 "$d/cat.db" "SELECT * FROM disc WHERE id=$probe_dec;"; }
  ours_page() { "$tool" page "rekka:$d/cat.rkc?alpha=A"; }
  sqlite_letter() { sqlite3 "$d/cat.db" "SELECT id, artist, title FROM disc WHERE artist LIKE 'A%' ORDER BY artist, title;"; }
  set -- $(paired 31 ours_show sqlite_select)
  t_show=$1 t_select=$2 r_show=$3
  set -- $(paired 31 ours_page sqlite_letter)
  t_page=$1 t_letter=$2 r_page=$3
  ours_put() { "$tool" put "$d/cat.rkc" "$probe" Title "Changed"; }
  sqlite_update() { sqlite3 "$d/cat.db" "UPDATE disc SET title='Changed' WHERE id=$probe_dec;"; }
  set -- $(paired 31 ours_put sqlite_update)
  t_put=$1 t_update=$2 r_put=$3
  syncs() { strace -f -qq -e trace=fsync,fdatasync -o "$d/syncs" "$@" >/dev/null && grep -cE 'f(data)?sync\(' "$d/syncs"; }
  f_put=- f_update=-
  if command -v strace >/dev/null; then
    f_put=$(syncs "$tool" put "$d/cat.rkc" "$probe" Title "Changed again")
    f_update=$(syncs sqlite3 "$d/cat.db" "UPDATE disc SET title='Changed again' WHERE id=$probe_dec;")
  fi
  s_cat=$(stat -c %s "$d/cat.rkc")
  s_db=$(stat -c %s "$d/cat.db")
  "$tool" check "$d/cat.rkc" >/dev/null || echo "check failed at $n discs" >&2
  awk -v n="$n" -v ti="$t_import" -v ts="$t_sqlite" -v sh="$t_show" -v se="$t_select" -v rs="$r_show" \
      -v pg="$t_page" -v lq="$t_letter" -v rp="$r_page" -v sc="$s_cat" -v sd="$s_db" \
      -v pu="$t_put" -v up="$t_update" -v rpu="$r_put" -v fp="$f_put" -v fu="$f_update" 'BEGIN {
    printf "%d discs\n", n;
    printf "  import against SQLite loading the same discs  %.2fx (%.3f s against %.3f s)\n", ti / ts, ti, ts;
    printf "  import time per disc                          %.0f us\n", ti / n * 1e6;
    printf "  show ID against SQLite select by id           %.2fx (%.1f ms against %.1f ms)\n", rs, sh * 1e3, se * 1e3;
    printf "  letter page against the letter query          %.2fx (%.1f ms against %.1f ms)\n", rp, pg * 1e3, lq * 1e3;
    printf "  put against SQLite updating one disc          %.2fx (%.1f ms against %.1f ms)\n", rpu, pu * 1e3, up * 1e3;
    printf "  fsyncs of one put against one update          %s against %s\n", fp, fu;
    printf "  file size against SQLite                      %.2fx (%d against %d bytes)\n", sc / sd, sc, sd;
  }'
done

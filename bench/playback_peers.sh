#!/usr/bin/env bash
# What playing a disc costs: tunebay (headless) against two general media
# players, cvlc and audacious -H, side by side in one run. Every player sends
# the same sound to the same private PulseAudio null sink through ALSA's pulse
# plugin; the peers play the disc image's samples as a WAV file (the same
# bytes behind a WAV header), tunebay plays the image itself.
#
# Prints two tables, medians of the rounds, per minute:
#   playback:  player CPU, sound-server CPU, context switches of both, and the
#              player's memory once idle with a disc loaded;
#   idle:      the same after the disc has played to its end (and, for
#              tunebay, after Stop), when nothing plays.
#
#   bench/playback_peers.sh [SECONDS [ROUNDS]]     (defaults: 60 s, 3 rounds)
#
# It builds what it needs in build/, installs the sound server and the peers
# with apt-get when they are missing, and ends every process it started by
# its pid. As root the players run as the user nobody (the peers refuse root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
rounds=${2:-3}

need=()
for cmd in pulseaudio:pulseaudio pactl:pulseaudio-utils cvlc:vlc-bin audacious:audacious; do
  command -v "${cmd%%:*}" >/dev/null || need+=("${cmd#*:}")
done
[[ -e /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so ||
   -n $(find /usr/lib -name libasound_module_pcm_pulse.so -print -quit 2>/dev/null) ]] ||
  need+=(libasound2-plugins)
if ((${#need[@]})); then
  need+=(vlc-plugin-base audacious-plugins)
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cd "$root"
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 6 --target tunebay tunetool rekkatool regsvr rekka discimage cdaudio_bench >/dev/null
bin=$root/build/bin

work=$(mktemp -d /tmp/tunebay-peers-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

as_player=()
if [[ $(id -u) -eq 0 ]]; then
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
home=$work/home
mkdir -p "$home/.config/audacious" "$home/run" "$home/config"
chmod 700 "$home/run"
[[ $(id -u) -eq 0 ]] && chown -R nobody:nogroup "$home"

# The sound server: a null sink in the format of the disc, nothing else.
export PULSE_SERVER=unix:$work/native
(
  export HOME=$work PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse
  exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --log-target=stderr --log-level=error \
    -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" \
    -L "module-null-sink sink_name=bench rate=44100 format=s16le channels=2"
) 2>"$work/pulse.log" &
server=$!
pids+=("$server")
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { cat "$work/pulse.log"; exit 1; }

# Discs: a long one for playing and a short one to play to its end.
long_tracks=$(( (seconds + 20) / 30 + 1 ))
: > "$work/long.disc"
for _ in $(seq "$long_tracks"); do echo "track music 30" >> "$work/long.disc"; done
echo "track music 3" > "$work/short.disc"
for disc in long short; do
  "$bin/discimage" "$work/$disc.disc" "$work/$disc.cue" >/dev/null
  python3 - "$work/$disc.bin" "$work/$disc.wav" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + \
    struct.pack('<IHHIIHH', 16, 1, 2, 44100, 44100 * 4, 4, 16) + b'data' + struct.pack('<I', len(data))
open(sys.argv[2], 'wb').write(header + data)
EOF
done
chmod 644 "$work"/*.cue "$work"/*.bin "$work"/*.wav

player_env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
            VANTREL_CONFIG_DIR="$home/config" PULSE_SERVER="$PULSE_SERVER"
            VANTREL_CD_OUTPUT=alsa:pulse)
# Runs a command as the player's user in the player's environment.
run_as_player() { "${as_player[@]}" "${player_env[@]}" "$@"; }

catalogue=$home/discs.rkc
run_as_player "$bin/regsvr" "$root/build/lib/librekka.so" >/dev/null
run_as_player "$bin/rekkatool" create "$catalogue" >/dev/null
for setting in 'Internet\AlwaysConnect 0' 'General\AutoStart 1' 'General\RunWizard 0'; do
  run_as_player "$bin/rekkatool" put "$catalogue" global ${setting% *} "${setting#* }" --int >/dev/null
done

# audacious: ALSA output (device "pulse") instead of its own PulseAudio output.
(exec "${as_player[@]}" "${player_env[@]}" audacious -H) >/dev/null 2>&1 &
first=$!
pids+=("$first")
sleep 3
kill "$first"; wait "$first" 2>/dev/null || true
python3 - "$home/.config/audacious/plugin-registry" <<'EOF'
import sys
path = sys.argv[1]
lines = open(path).read().split('\n')
output = None
for i, line in enumerate(lines):
    if line.startswith('output '):
        output = line
    elif line.startswith('enabled ') and output:
        lines[i] = 'enabled 1' if output.endswith('/alsa.so') else 'enabled 0'
        output = None
open(path, 'w').write('\n'.join(lines))
EOF
printf '[alsa]\npcm=pulse\n' > "$home/.config/audacious/config"
[[ $(id -u) -eq 0 ]] && chown -R nobody:nogroup "$home/.config"

# Starts a player on a disc (long or short); its pid in $started.
start_player() {
  local who=$1 disc=$2
  local command
  case $who in
    tunebay) command=("$bin/tunebay" /nologo "/db:$catalogue" "$work/$disc.cue") ;;
    cvlc) command=(cvlc -q --no-video --aout=alsa --alsa-audio-device=pulse "$work/$disc.wav") ;;
    audacious) command=(audacious -H "$work/$disc.wav") ;;
  esac
  (exec "${as_player[@]}" "${player_env[@]}" "${command[@]}") >"$work/$who.log" 2>&1 &
  started=$!
  pids+=("$started")
}
# setpriv and env exec the player, so the pid is the player's own.
stop_player() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# CPU nanoseconds and context switches of each thread of a process, a line
# "tid cpu switches" each.
sample() {
  python3 - "$1" <<'EOF'
import os, sys
pid = sys.argv[1]
for tid in os.listdir(f'/proc/{pid}/task'):
    try:
        cpu = int(open(f'/proc/{pid}/task/{tid}/schedstat').read().split()[0])
        switches = 0
        for line in open(f'/proc/{pid}/task/{tid}/status'):
            if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                switches += int(line.split()[1])
        print(tid, cpu, switches)
    except OSError:
        pass
EOF
}
# What the threads of two samples did in between: "cpu switches". A thread
# that began in between counts whole; one that ended is left out (what it
# did last is lost with it), so the figures are never less than nothing.
difference() {
  python3 - "$1" "$2" <<'EOF'
import sys
def read(path):
    return {tid: (int(cpu), int(sw)) for tid, cpu, sw in (line.split() for line in open(path))}
before, after = read(sys.argv[1]), read(sys.argv[2])
cpu = switches = 0
for tid, (c, s) in after.items():
    c0, s0 = before.get(tid, (0, 0))
    cpu += c - c0
    switches += s - s0
print(cpu, switches)
EOF
}
# Resident and private memory (MB) of a process.
memory() {
  awk '/^Rss:/ {rss=$2} /^Private_(Clean|Dirty):/ {priv+=$2} END {printf "%.1f %.1f\n", rss/1024, priv/1024}' \
    "/proc/$1/smaps_rollup"
}

# Measures a player and the server over the given seconds; appends
# "player_cpu_ms server_cpu_ms player_switches server_switches" per minute.
measure() {
  local pid=$1 span=$2 out=$3
  sample "$pid" > "$work/player.0"
  sample "$server" > "$work/server.0"
  sleep "$span"
  sample "$pid" > "$work/player.1"
  sample "$server" > "$work/server.1"
  read -r pc px < <(difference "$work/player.0" "$work/player.1")
  read -r sc sx < <(difference "$work/server.0" "$work/server.1")
  awk -v f="$(awk -v s="$span" 'BEGIN {print 60 / s}')" -v pc="$pc" -v sc="$sc" -v px="$px" -v sx="$sx" \
    'BEGIN {printf "%.1f %.1f %.0f %.0f\n", pc * f / 1e6, sc * f / 1e6, px * f, sx * f}' >> "$out"
}

streams() { pactl list sink-inputs short 2>/dev/null | wc -l; }

players=(tunebay cvlc audacious)
for round in $(seq "$rounds"); do
  for who in "${players[@]}"; do
    echo "round $round: $who playing for $seconds s" >&2
    start_player "$who" long
    pid=$started
    sleep 3
    [[ $(streams) -ge 1 ]] || echo "  $who: no stream while playing" >&2
    measure "$pid" "$seconds" "$work/play.$who"
    if [[ $who == tunebay ]]; then
      run_as_player "$bin/tunetool" remote stop >/dev/null
      sleep 10  # what the stop set going (tips, the tray) settles
      [[ $(streams) -eq 0 ]] || echo "  tunebay: a stream is left after Stop" >&2
      measure "$pid" "$seconds" "$work/stop.$who"
    fi
    stop_player "$pid"

    echo "round $round: $who idle after the end for $seconds s" >&2
    start_player "$who" short
    pid=$started
    sleep 12  # the 3 s disc has ended, and the new disc's 8 s tip is gone
    [[ $(streams) -eq 0 ]] || echo "  $who: a stream is left after the end" >&2
    memory "$pid" >> "$work/memory.$who"
    measure "$pid" "$seconds" "$work/end.$who"
    stop_player "$pid"
  done
done

# Median of column c of a file (one line per round).
median() {
  sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'
}
fmt_s() { awk -v v="$1" 'BEGIN {printf "%.2f s", v / 1000}'; }
fmt_ms() { awk -v v="$1" 'BEGIN {printf "%.1f ms", v}'; }
fmt_n() { awk -v v="$1" 'BEGIN {printf "%\047d", v}'; }

echo
echo "Playback, per minute ($seconds s measured, median of $rounds rounds):"
echo
echo "| per minute of playback | tunebay (headless) | cvlc | audacious -H |"
echo "|---|---|---|---|"
row() {
  local label=$1 kind=$2 column=$3 format=$4
  local line="| $label |"
  for who in "${players[@]}"; do line+=" $($format "$(median "$work/$kind.$who" "$column")") |"; done
  echo "$line"
}
row "player CPU" play 1 fmt_s
row "sound server CPU" play 2 fmt_s
row "player context switches" play 3 fmt_n
row "sound server context switches" play 4 fmt_n
line="| idle with a disc loaded: resident / private |"
for who in "${players[@]}"; do
  line+=" $(median "$work/memory.$who" 1) / $(median "$work/memory.$who" 2) MB |"
done
echo "$line"

resume=$("$bin/cdaudio_bench" --benchmark_filter=ResumeToSound --benchmark_format=csv 2>/dev/null |
  awk -F, '/ResumeToSound/ {printf "%.1f ms", $3}')
echo
echo "Resume after a pause, from the play to the heard position moving on (tunebay's device): ${resume:-failed}"

echo
echo "While nothing plays, per minute (median of $rounds rounds):"
echo
echo "| | sound server CPU | sound server context switches | player CPU | player context switches |"
echo "|---|---|---|---|---|"
idle_row() {
  local label=$1 file=$2
  echo "| $label | $(fmt_ms "$(median "$file" 2)") | $(fmt_n "$(median "$file" 4)") |" \
       "$(fmt_ms "$(median "$file" 1)") | $(fmt_n "$(median "$file" 3)") |"
}
idle_row "tunebay after the end" "$work/end.tunebay"
idle_row "tunebay after Stop" "$work/stop.tunebay"
idle_row "cvlc after the end" "$work/end.cvlc"
idle_row "audacious -H after the end" "$work/end.audacious"

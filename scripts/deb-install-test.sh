#!/usr/bin/env bash
# Installs the .deb into a clean Debian 12 chroot made from Debian's packages
# (mmdebstrap), starts the installed player headless on the demo disc, checks
# that it plays, then purges the package and checks that none of its files
# stay behind. Needs root and the network (a Debian mirror); takes minutes,
# so it is not part of scripts/test.sh.
#   scripts/deb-install-test.sh [PACKAGE.deb]   (default: build it with build-deb.sh)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "deb-install-test: needs root (chroot)"; exit 2; }
command -v mmdebstrap >/dev/null || { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null; }
deb=${1:-}
[[ -n "$deb" ]] || deb=$("$root/scripts/build-deb.sh" | tail -1)
demo=$root/build-deb/discs
[[ -f "$demo/demo.cue" ]] || demo=$root/build/discs

chroot_dir=$(mktemp -d /tmp/tunebay-chroot.XXXXXX)
cleanup() {
  for m in proc sys dev/pts dev; do umount "$chroot_dir/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$chroot_dir"
}
trap cleanup EXIT

echo "== making a clean Debian 12 system"
mmdebstrap --mode=root --variant=apt --include=ca-certificates bookworm "$chroot_dir" \
  "deb http://deb.debian.org/debian bookworm main" >/dev/null 2>&1
mount -t proc proc "$chroot_dir/proc"
mount --bind /dev "$chroot_dir/dev"
in_root() { chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
in_root apt-get update -qq >/dev/null
cp "$deb" "$chroot_dir/tmp/tunebay.deb"
mkdir -p "$chroot_dir/tmp/discs" && cp "$demo"/demo.* "$chroot_dir/tmp/discs/"

echo "== apt-get install"
in_root apt-get install -y -qq /tmp/tunebay.deb >/dev/null
in_root dpkg -L tunebay > "$chroot_dir/tmp/files.txt"
du -sk "$chroot_dir/usr/lib/x86_64-linux-gnu/vantrel" "$chroot_dir/usr/share/vantrel" | sed 's/^/   size: /'

echo "== the installed player on the demo disc, headless"
cat > "$chroot_dir/tmp/play.sh" <<'PLAY'
set -eu
export QT_QPA_PLATFORM=offscreen VANTREL_CD_OUTPUT=null XDG_RUNTIME_DIR=/tmp/run
mkdir -p -m 700 /tmp/run
# The very first start registers the component servers, then ends: headless,
# nobody can make a catalogue in the wizard.
tunebay /nologo >/tmp/first.log 2>&1 || true
rekkatool create /root/default.rkc >/dev/null
regtool set 'HKLM\SOFTWARE\Vantrel\Rekka\Database' DefaultDatabase /root/default.rkc
regtool --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' RunWizard 0
tunebay /nologo /tmp/discs/demo.cue >/tmp/player.log 2>&1 &
player=$!
state=
for _ in $(seq 50); do
  state=$(tunetool remote state 2>/dev/null || true)
  case "$state" in *[Pp]laying*) break;; esac
  sleep 0.2
done
echo "   player state: $state"
tunetool remote stop >/dev/null 2>&1 || true
kill "$player"; wait "$player" || true
# the first start registered the component servers for this user
regtool get 'HKCR\CLSID\{FC5A53D0-4C0E-11D3-8BDA-0080ADB8683C}\InprocServer32' '' | sed 's/^/   rekka: /'
case "$state" in *[Pp]laying*) exit 0;; *) cat /tmp/player.log; exit 1;; esac
PLAY
in_root sh /tmp/play.sh

echo "== apt-get purge"
in_root apt-get purge -y -qq tunebay >/dev/null
left=0
while read -r f; do
  if [[ -f "$chroot_dir$f" || -L "$chroot_dir$f" ]]; then echo "   left behind: $f"; left=1; fi
done < "$chroot_dir/tmp/files.txt"
# Nothing of ours anywhere but the user's own data (his registry and
# catalogue under /root stay, as with any program's settings).
extra=$(in_root find / -xdev \( -path /proc -o -path /tmp -o -path /root -o -path /dev \) -prune -o \
  \( -iname '*tunebay*' -o -iname '*vantrel*' -o -iname '*rekka*' \) -print)
if [[ -n "$extra" ]]; then echo "   files of ours left behind:"; printf '%s\n' "$extra" | sed -n 1,20p; left=1; fi
[[ $left -eq 0 ]] && echo "== passed: installed, played, purged without a trace"
exit $left

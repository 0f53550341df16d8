#!/bin/sh
# The build tree's programs and libraries carry no empty run path entry: the
# loader reads one as the current folder, so each library load would look
# there first, and a library planted there would be loaded.
set -eu
build=$1
fail=0
for f in "$build"/bin/* "$build"/lib/*.so; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  head -c 4 "$f" | grep -q 'ELF' || continue
  paths=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  for p in $paths; do
    case ":$p:" in
      *::*) echo "empty run path entry in $f: [$p]"; fail=1 ;;
    esac
  done
done
exit $fail

#!/bin/sh
# Installs the build into a scratch folder and checks that everything lands
# in its place and that the installed programs and libraries find their
# libraries by their own run path alone.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
top=$root$prefix
fail=0
for f in bin/tunebay bin/rekkaapp bin/tunetool bin/rekkatool bin/regtool bin/regsvr bin/discimage \
         "$libdir/vantrel/libtunelib.so" "$libdir/vantrel/libtunehttp.so" "$libdir/vantrel/librekka.so" \
         "$libdir/vantrel/libtuneport.so" "$libdir/vantrel/libtuneport_qt.so" \
         "$libdir/vantrel/libtuneres.so" share/vantrel/SKIN.BMP share/vantrel/template/disc.tem \
         share/applications/tunebay.desktop share/applications/rekkaapp.desktop \
         share/metainfo/org.vantrel.tunebay.metainfo.xml share/mime/packages/rekka-catalogue.xml \
         share/icons/hicolor/16x16/apps/tunebay.png share/icons/hicolor/256x256/apps/rekkaapp.png \
         share/man/man1/tunebay.1 share/man/man1/rekkatool.1 share/man/man1/regsvr.1; do
  [ -e "$top/$f" ] || { echo "missing: $f"; fail=1; }
done
# Nothing of the build's own lands beside the programs.
extra=$(ls "$top/bin" | grep -v -x -e tunebay -e rekkaapp -e tunetool -e rekkatool -e regtool -e regsvr -e discimage || true)
[ -z "$extra" ] || { echo "unexpected in bin: $extra"; fail=1; }
for program in "$top"/bin/* "$top/$libdir"/vantrel/*.so; do
  if LD_LIBRARY_PATH= ldd "$program" | grep -q "not found"; then
    echo "unresolved libraries of $program:"; LD_LIBRARY_PATH= ldd "$program" | grep "not found"; fail=1
  fi
done
# Every program and tool has its man page.
for program in "$top"/bin/*; do
  [ -e "$top/share/man/man1/$(basename "$program").1" ] || { echo "no man page: $(basename "$program")"; fail=1; }
done
LD_LIBRARY_PATH= "$top/bin/tunetool" --help >/dev/null 2>&1 || [ $? -eq 2 ] || { echo "installed tunetool does not start"; fail=1; }
exit $fail

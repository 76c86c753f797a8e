#!/usr/bin/env bash
# fetch-source against a stand-in apt-get that serves a made-up source
# package: it takes the package only when the .dsc matches the index and the
# tarball the .dsc, refetches a cached tarball that no longer does, and
# otherwise fails with the reason.
#   fetch_source_test.sh FETCH_SOURCE
set -euo pipefail
fetch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/archive"

# The archive: a tarball and a .dsc that gives its SHA-256.
tarball=avrdude_8.0+dfsg.orig.tar.xz
dsc=avrdude_8.0+dfsg-2.dsc
printf 'upstream source\n' | xz >"$work/archive/$tarball"
make_dsc() { # the .dsc, with the SHA-256 that it gives the tarball
  printf 'Format: 3.0 (quilt)\nSource: avrdude\nVersion: 1:8.0+dfsg-2\nChecksums-Sha256:\n %s %s %s\n %s 10 avrdude_8.0+dfsg-2.debian.tar.xz\nFiles:\n' \
    "$1" "$(stat -c %s "$work/archive/$tarball")" "$tarball" "$(printf '0%.0s' {1..64})" >"$work/archive/$dsc"
}
sha() { sha256sum "$1" | cut -d' ' -f1; }

# apt-get source: --print-uris gives the index's SHA-256 of the .dsc (the
# file index-dsc when there is one), --download-only copies the archive in
# and counts the downloads; the Debian part never arrives.
cat >"$work/bin/apt-get" <<'STAND_IN'
#!/usr/bin/env bash
archive=$(dirname "$0")/../archive
[ -f "$archive/missing" ] && { echo "E: Unable to find a source package for avrdude"; exit 100; }
dsc=$(cd "$archive" && ls ./*.dsc) dsc=${dsc#./}
case " $* " in
  *" --print-uris "*)
    index=$archive/$dsc
    [ -f "$archive/index-dsc" ] && index=$archive/index-dsc
    echo "'http://archive/$dsc' $dsc 100 SHA256:$(sha256sum "$index" | cut -d' ' -f1)" ;;
  *" --download-only "*)
    cp "$archive"/*.dsc "$archive"/*.orig.tar.xz .
    echo x >>"$archive/downloads"
    echo "E: Failed to fetch avrdude_8.0+dfsg-2.debian.tar.xz  404  Not Found"
    exit 100 ;;
esac
STAND_IN
chmod +x "$work/bin/apt-get"
export PATH="$work/bin:$PATH"

failures=0
# expect NAME STATUS TEXT [DOWNLOADS]: runs fetch-source with a fresh or the
# kept cache; STATUS 0 wants TEXT in its output, else TEXT in its error.
expect() {
  local name=$1 want=$2 text=$3 downloads=${4:-} out status=0
  rm -f "$work/archive/downloads"
  out=$("$fetch" "$work/cache" 2>&1) || status=$?
  local got=0
  [ -f "$work/archive/downloads" ] && got=$(wc -l <"$work/archive/downloads")
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out" ||
    { [ -n "$downloads" ] && [ "$got" -ne "$downloads" ]; }; then
    echo "FAIL $name: status $status (want $want), $got downloads${downloads:+ (want $downloads)}: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
    sed 's/^/       /' <<<"$out"
  fi
}

make_dsc "$(sha "$work/archive/$tarball")"
expect "fetches the package into an empty cache" 0 "TARBALL=$work/cache/$tarball" 1
expect "names upstream's version and Debian's" 0 $'VERSION=8.0\nDEBIAN_VERSION=1:8.0+dfsg-2' 0
printf 'changed\n' >>"$work/cache/$tarball"
expect "fetches again a cached tarball that was changed" 0 "TARBALL=" 1
[ "$(sha "$work/cache/$tarball")" = "$(sha "$work/archive/$tarball")" ] ||
  { echo "FAIL the changed tarball is still in the cache"; failures=$((failures + 1)); }

rm -rf "$work/cache"
make_dsc "$(printf '1%.0s' {1..64})"
expect "refuses a tarball that the .dsc does not give" 1 "ma $dsc dice 1111"
cp "$work/archive/$dsc" "$work/archive/index-dsc"
make_dsc "$(sha "$work/archive/$tarball")"
expect "refuses a .dsc that the signed index does not give" 1 "non corrisponde allo SHA-256 dell'indice"
rm "$work/archive/index-dsc"
touch "$work/archive/missing"
expect "says how to enable the sources when apt has none" 1 "scripts/setup package"

[ "$failures" -eq 0 ] && echo "fetch-source: all cases as expected" || exit 1

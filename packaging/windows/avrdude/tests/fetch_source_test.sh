#!/usr/bin/env bash
# fetch-source with the real apt against stand-in archives that the test
# makes: a repository signed with a throw-away key, with the release's suite
# (named after this system's codename) and a higher version in its
# backports suite, an unsigned one, also with a higher version, and a
# vendor's, signed by its own key, whose suite is the codename too. apt
# sees them as the system's sources through APT_CONFIG; /etc/apt is
# neither used nor touched. fetch-source takes only the release's own suite
# in Debian's archive (by its Release's Origin and Label), signed by the
# entry's keyring, refetches a cached tarball that no longer
# matches, fetches no index while the cache holds what it names, and
# otherwise fails with the reason. Then scripts/setup package leaves
# /etc/apt as it was too.
#   fetch_source_test.sh FETCH_SOURCE SETUP
set -euo pipefail
fetch=$1 setup=$2
work=$(mktemp -d)
trap 'gpgconf --homedir "$work/gnupg" --kill all 2>/dev/null || true; rm -rf "$work"' EXIT
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
arch=$(dpkg --print-architecture)
etc_before=$(find /etc/apt -printf '%p %s %T@\n' | sort | sha256sum)

# Two throw-away keys: the archive's, and another.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
for name in archive other; do
  gpg -q --batch --pinentry-mode loopback --passphrase '' \
    --quick-gen-key "Brenvale test $name <$name@example.invalid>" ed25519 sign never 2>/dev/null
  gpg -q --batch --export "$name@example.invalid" >"$work/$name.gpg"
done

sha() { sha256sum "$1" | cut -d' ' -f1; }
md5() { md5sum "$1" | cut -d' ' -f1; }
size() { stat -c %s "$1"; }
# source_package REPO VERSION [DSC-TARBALL-SHA]: avrdude VERSION (upstream
# version 8.0 or 99.0) in REPO's pool, its .dsc giving the tarball's SHA-256
# (or the one given); the .debian.tar.xz is named but never there.
source_package() {
  local repo=$1 version=$2 upstream=${2%-*} pool=$1/pool/main/a/avrdude
  mkdir -p "$pool"
  local tarball=$pool/avrdude_$upstream.orig.tar.xz dsc=$pool/avrdude_$version.dsc
  printf 'upstream source %s\n' "$upstream" | xz >"$tarball"
  printf 'Format: 3.0 (quilt)\nSource: avrdude\nVersion: 1:%s\nChecksums-Sha256:\n %s %s %s\n %s 10 avrdude_%s.debian.tar.xz\nFiles:\n' \
    "$version" "${3:-$(sha "$tarball")}" "$(size "$tarball")" "${tarball##*/}" "$(printf '0%.0s' {1..64})" \
    "$version" >"$dsc"
}
# index REPO SUITE VERSION [KEY]: the suite's Sources index of the package
# in the pool, with a Release from ORIGIN (the archive that a repository
# stands for: Debian's, unless it says otherwise); signed into InRelease
# with KEY where given.
index() {
  local repo=$1 suite=$2 version=$3 key=${4:-} dists=$1/dists/$2 origin=${ORIGIN:-Debian}
  local pool=pool/main/a/avrdude files=() f
  mkdir -p "$dists/main/source"
  for f in "avrdude_$version.dsc" "avrdude_${version%-*}.orig.tar.xz"; do files+=("$repo/$pool/$f"); done
  {
    printf 'Package: avrdude\nBinary: avrdude\nVersion: 1:%s\nMaintainer: Test <test@example.invalid>\n' "$version"
    printf 'Architecture: any\nFormat: 3.0 (quilt)\nDirectory: %s\nFiles:\n' "$pool"
    for f in "${files[@]}"; do printf ' %s %s %s\n' "$(md5 "$f")" "$(size "$f")" "${f##*/}"; done
    printf 'Checksums-Sha256:\n'
    for f in "${files[@]}"; do printf ' %s %s %s\n' "$(sha "$f")" "$(size "$f")" "${f##*/}"; done
    printf ' %s 10 avrdude_%s.debian.tar.xz\n\n' "$(printf '0%.0s' {1..64})" "$version"
  } >"$dists/main/source/Sources"
  release "$dists" "$suite" "$origin"
  [ -z "$key" ] || gpg -q --batch --yes --local-user "$key@example.invalid" --clearsign \
    -o "$dists/InRelease" "$dists/Release"
}
# release DISTS SUITE ORIGIN: the suite's Release, naming its Sources and a
# Packages of this machine's architecture, for its deb entries (apt keeps
# no list of an empty index).
release() {
  local dists=$1 f
  mkdir -p "$dists/main/binary-$arch"
  printf 'Package: brenvale-test\nVersion: 1\nArchitecture: all\nFilename: pool/none.deb\nSize: 1\n\n' \
    >"$dists/main/binary-$arch/Packages"
  {
    printf 'Origin: %s\nLabel: %s\nSuite: %s\nCodename: %s\n' "$3" "$3" "$2" "$2"
    printf 'Date: %s\nArchitectures: %s source\nComponents: main\nSHA256:\n' "$(date -Ru)" "$arch"
    for f in main/source/Sources "main/binary-$arch/Packages"; do
      printf ' %s %s %s\n' "$(sha "$dists/$f")" "$(size "$dists/$f")" "$f"
    done
  } >"$dists/Release"
}

signed=$work/signed unsigned=$work/unsigned
source_package "$signed" 8.0+dfsg-2
index "$signed" "$codename" 8.0+dfsg-2 archive
source_package "$signed" 99.0-1
index "$signed" "$codename-backports" 99.0-1 archive
source_package "$unsigned" 99.0-1
index "$unsigned" "$codename" 99.0-1

# The system's sources, as apt reads them through APT_CONFIG.
mkdir -p "$work/etc/parts" "$work/state/lists/partial" "$work/apt-cache"
cat >"$work/etc/apt.conf" <<CONF
APT::Architectures { "$arch"; };
Dir::Etc::SourceList "$work/etc/sources.list";
Dir::Etc::SourceParts "$work/etc/parts";
Dir::State "$work/state";
Dir::Cache "$work/apt-cache";
CONF
export APT_CONFIG=$work/etc/apt.conf
sources() { printf '%s\n' "$@" >"$work/etc/sources.list"; }
# What apt-get update does on a real system: the lists, with each
# repository's Release, by which fetch-source knows Debian's own archive.
# A case that changes an entry's key after it keeps the lists of before.
refresh() {
  apt-get -qq -o APT::Sandbox::User=root update >/dev/null 2>&1 || true
}
everything=(
  "deb [signed-by=$work/archive.gpg] file:$signed $codename main"
  "deb-src [signed-by=$work/archive.gpg] file:$signed $codename-backports main"
  "deb-src [trusted=yes] file:$unsigned $codename main"
)

failures=0
# expect NAME STATUS TEXT: runs fetch-source with the kept cache; STATUS 0
# wants TEXT in its output, else TEXT in its error.
expect() {
  local name=$1 want=$2 text=$3 out status=0
  out=$("$fetch" "$work/cache" 2>&1) || status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: status $status (want $want): $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
    sed 's/^/       /' <<<"$out"
  fi
}
check() { # NAME COMMAND...: a condition that must hold
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name" && failures=$((failures + 1)); fi
}

sources "${everything[@]}"
refresh
expect "takes the release's own suite, not a higher version elsewhere" 0 \
  $'VERSION=8.0\nDEBIAN_VERSION=1:8.0+dfsg-2'
check "its sources list has the one entry" \
  test "$(cat "$work/cache/apt/sources.list")" = "deb-src [signed-by=$work/archive.gpg] file:$signed/ $codename main"
tarball=$work/cache/avrdude_8.0+dfsg.orig.tar.xz
# An index fetched now would be refused: the cache is enough.
release=$signed/dists/$codename/InRelease
cp "$release" "$work/InRelease.kept"
gpg -q --batch --yes --local-user other@example.invalid --clearsign -o "$release" "${release%In*}Release"
expect "fetches no index while the cache holds what it names" 0 "TARBALL=$tarball"
mv "$work/InRelease.kept" "$release"
printf 'changed\n' >>"$tarball"
expect "fetches again a cached tarball that was changed" 0 "TARBALL=$tarball"
check "the changed tarball is replaced" \
  test "$(sha "$tarball")" = "$(sha "$signed/pool/main/a/avrdude/avrdude_8.0+dfsg.orig.tar.xz")"

rm -rf "$work/cache"
sources "deb-src [trusted=yes] file:$unsigned $codename main"
cat >"$work/etc/parts/debian.sources" <<SOURCES
# a paragraph of comments only, which apt does not count

Types: deb
# the release and its backports
URIs: file:$signed
Suites: $codename $codename-backports
Components: main
Signed-By: $work/archive.gpg
SOURCES
refresh
expect "takes the Signed-By of a deb822 entry" 0 "DEBIAN_VERSION=1:8.0+dfsg-2"

# A vendor's repository that uses the codename as its suite, signed by its
# own key, with a higher version, in a file that sorts before Debian's.
vendor=$work/vendor
source_package "$vendor" 99.0-1
ORIGIN=Vendor index "$vendor" "$codename" 99.0-1 other
rm -rf "$work/cache"
sources
echo "deb [signed-by=$work/other.gpg] file:$vendor $codename main" >"$work/etc/parts/00-vendor.list"
refresh
expect "takes Debian's archive, not a vendor's entry sorted first" 0 "DEBIAN_VERSION=1:8.0+dfsg-2"
check "its sources list names Debian's archive and keyring" \
  test "$(cat "$work/cache/apt/sources.list")" = "deb-src [signed-by=$work/archive.gpg] file:$signed/ $codename main"
rm -rf "$work/cache" "$work/etc/parts/debian.sources"
refresh
expect "refuses a system whose only entry for the release is a vendor's" 1 \
  "non hanno una voce deb per $codename dell'archivio di Debian"
rm -f "$work/etc/parts/00-vendor.list"

rm -rf "$work/cache"
sources "deb [trusted=yes] file:$unsigned $codename main"
refresh
expect "refuses an unsigned repository, even [trusted=yes]" 1 "non è firmato dal portachiavi"
sources "deb [signed-by=$work/archive.gpg] file:$signed $codename main"
refresh
sources "deb [signed-by=$work/other.gpg] file:$signed $codename main"
expect "refuses an index that the entry's keyring does not sign" 1 \
  "non è firmato dal portachiavi $work/other.gpg"
sources "deb file:$signed $codename main"
expect "without Signed-By, wants Debian's own keyring" 1 \
  "non è firmato dal portachiavi /usr/share/keyrings/debian-archive-keyring."
sources "deb [signed-by=$work/archive.gpg] file:$signed $codename-backports main"
refresh
expect "refuses a system whose sources lack the release" 1 "non hanno una voce deb per $codename"
check "no .dsc left from a refused index" test -z "$(find "$work/cache" -name '*.dsc')"

sources "${everything[@]}"
refresh
source_package "$signed" 8.0+dfsg-2 "$(printf '1%.0s' {1..64})"
index "$signed" "$codename" 8.0+dfsg-2 archive
expect "refuses a tarball that the .dsc does not give" 1 "ma avrdude_8.0+dfsg-2.dsc dice 1111"
rm -rf "$work/cache"
source_package "$signed" 8.0+dfsg-2
printf 'a change\n' >>"$signed/pool/main/a/avrdude/avrdude_8.0+dfsg-2.dsc"
expect "refuses a .dsc that the signed index does not give" 1 "avrdude_8.0+dfsg-2.dsc"
rm -rf "$work/cache" "$signed/dists/$codename/main/source" && mkdir -p "$signed/dists/$codename/main/source"
: >"$signed/dists/$codename/main/source/Sources"
index_without() { # the suite's index without the package
  local dists=$signed/dists/$codename
  release "$dists" "$codename" Debian
  gpg -q --batch --yes --local-user archive@example.invalid --clearsign -o "$dists/InRelease" "$dists/Release"
}
index_without
expect "says so when the release's index lacks the package" 1 "non ha il pacchetto sorgente avrdude"

check "fetch-source leaves /etc/apt as it was" test "$(find /etc/apt -printf '%p %s %T@\n' | sort | sha256sum)" = "$etc_before"
unset APT_CONFIG
"$setup" package </dev/null >/dev/null
check "scripts/setup package leaves /etc/apt as it was" \
  test "$(find /etc/apt -printf '%p %s %T@\n' | sort | sha256sum)" = "$etc_before"
[ "$failures" -eq 0 ] && echo "fetch-source: all cases as expected" || exit 1

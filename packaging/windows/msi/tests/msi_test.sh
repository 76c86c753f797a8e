#!/usr/bin/env bash
# The MSI under Wine's msiexec, in the prefix that scripts/with-wine set up:
# it refuses to install where Brenvale's own installer did, or for one user
# only, installs where INSTALLDIR says, installs every file it holds with its
# Start-menu entries and its uninstall entry, is upgraded by a higher version
# (built here from the same files), refuses to go back to a lower one, and
# leaves nothing once removed.
#   msi_test.sh MSI SETTINGS STAGE BUILD_MSI_CMAKE
# (msiexec's status comes back through Wine cut to its low byte: only zero
# and non-zero are compared.)
set -euo pipefail
msi=$(realpath "$1") settings=$2 stage=$3 build_msi=$4
: "${WINEPREFIX:?run under scripts/with-wine}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name {print $2}'; }
arch=$(msiinfo suminfo "$msi" | sed -n 's/^Template: \([^;]*\);.*/\1/p')
version=$(property "$msi" ProductVersion)
code=$(property "$msi" ProductCode)
IFS=. read -r major minor patch <<<"$version"
newer_version=$major.$minor.$((patch + 1))
cmake -DSETTINGS="$settings" -DSTAGE="$stage" -DVERSION="$newer_version" -DOUT="$work/newer.msi" \
  -P "$build_msi"
newer_code=$(property "$work/newer.msi" ProductCode)
[ "$newer_code" != "$code" ] || fail "version $newer_version has the same ProductCode"

# Where a package of its processor goes, and the registry view of its
# uninstall entry.
drive=$WINEPREFIX/drive_c
view=/reg:64 folder="$drive/Program Files/Brenvale"
if [ "$arch" = Intel ]; then
  view=/reg:32
  [ -d "$drive/windows/syswow64" ] && folder="$drive/Program Files (x86)/Brenvale"
fi
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
msiexec() { wine msiexec "$@" /qn >/dev/null 2>&1; }
entry() { wine reg query "$uninstall\\$1" $view >"$work/entry" 2>/dev/null && tr -d '\r' <"$work/entry" || true; }
# Wine puts a per-machine package's shortcuts in the user's Start menu;
# Windows in the one of all users.
shortcuts() {
  find "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs" \
    "$drive"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs \
    -maxdepth 1 \( -name Brenvale.lnk -o -name 'Carica lo sketch su Arduino.lnk' \) 2>/dev/null |
    sed 's|.*/||' | sort | paste -sd '|'
}
nothing_left() {
  local when=$1 where=${2:-$folder}
  [ ! -e "$where" ] || fail "$when: $where is left: $(find "$where" | head -5 | paste -sd ' ')"
  [ -z "$(shortcuts)" ] || fail "$when: shortcuts left: $(shortcuts)"
  for product in "$code" "$newer_code"; do
    [ -z "$(entry "$product")" ] || fail "$when: the uninstall entry $product is left"
  done
  if wine reg query 'HKLM\Software\Brenvale' $view >/dev/null 2>&1; then
    fail "$when: HKLM\Software\Brenvale is left"
  fi
}
msiexec /x "$code" || true  # from an earlier run that failed
msiexec /x "$newer_code" || true
nothing_left "before"

# Brenvale that setup.exe installed, for one user or for all (in either
# registry view): the MSI refuses, and installs nothing.
for key in "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brenvale|" \
  "$uninstall\\Brenvale|/reg:32" "$uninstall\\Brenvale|/reg:64"; do
  name=${key%|*} key_view=${key#*|}
  [ "$key_view" = /reg:64 ] && [ ! -d "$drive/windows/syswow64" ] && continue
  wine reg add "$name" /v UninstallString /d 'C:\Brenvale\uninstall.exe' $key_view /f >/dev/null 2>&1
  if msiexec /i "$msi"; then fail "installed beside setup.exe's Brenvale ($name $key_view)"; fi
  wine reg delete "$name" $key_view /f >/dev/null 2>&1
  nothing_left "refused beside $name $key_view"
done
echo "refuses to install beside setup.exe's Brenvale (HKCU, HKLM in both views)"

# Per machine always: asked for one user, it refuses.
for asked in 'ALLUSERS=' 'ALLUSERS=2 MSIINSTALLPERUSER=1'; do
  # shellcheck disable=SC2086  # the properties, one word each
  if msiexec /i "$msi" $asked; then fail "installed with $asked"; fi
  nothing_left "refused with $asked"
done
echo "refuses a per-user install (ALLUSERS=, MSIINSTALLPERUSER=1)"

# INSTALLDIR is honoured.
elsewhere="$drive/Laboratorio/Brenvale"
msiexec /i "$msi" 'INSTALLDIR=C:\Laboratorio\Brenvale' || fail "INSTALLDIR: not installed"
[ -f "$elsewhere/brenvale.exe" ] || fail "INSTALLDIR: no $elsewhere/brenvale.exe"
[ ! -e "$folder" ] || fail "INSTALLDIR: $folder made too"
msiexec /x "$code" || fail "INSTALLDIR: not removed"
nothing_left "removed from INSTALLDIR" "$elsewhere"
echo "INSTALLDIR: installed into C:\\Laboratorio\\Brenvale and removed from it"

# Installed: every file as it is in the build, the two shortcuts, the
# uninstall entry.
msiexec /i "$msi" || fail "not installed"
installed() {
  (cd "$stage" && find . -type f | sort) | while read -r file; do
    cmp -s "$stage/$file" "$folder/$file" || echo "$file"
  done
}
[ -z "$(installed)" ] || fail "installed otherwise than built: $(installed | paste -sd ' ')"
[ "$(shortcuts)" = "Brenvale.lnk|Carica lo sketch su Arduino.lnk" ] || fail "shortcuts: $(shortcuts)"
shown=$(entry "$code")
for value in "DisplayName    REG_SZ    Brenvale" "DisplayVersion    REG_SZ    $version" \
  "Publisher    REG_SZ    Brenvale" "NoModify    REG_DWORD    0x1" \
  "InstallLocation    REG_SZ    $(winepath -w "$folder" 2>/dev/null)\\"; do
  grep -qF "$value" <<<"$shown" || fail "the uninstall entry lacks '$value': $shown"
done
echo "installed: $(find "$folder" -type f | wc -l) files as built into ${folder#"$drive"/}, $(shortcuts), its uninstall entry"

# Upgraded by the higher version; the lower one refused over it.
msiexec /i "$work/newer.msi" || fail "not upgraded to $newer_version"
[ -z "$(entry "$code")" ] || fail "$version's uninstall entry is left beside $newer_version's"
grep -qF "DisplayVersion    REG_SZ    $newer_version" <<<"$(entry "$newer_code")" ||
  fail "no uninstall entry for $newer_version"
[ -z "$(installed)" ] || fail "after the upgrade: $(installed | paste -sd ' ')"
[ "$(shortcuts)" = "Brenvale.lnk|Carica lo sketch su Arduino.lnk" ] || fail "after the upgrade: $(shortcuts)"
if msiexec /i "$msi"; then fail "$version installed over $newer_version"; fi
grep -qF "DisplayVersion    REG_SZ    $newer_version" <<<"$(entry "$newer_code")" ||
  fail "$newer_version went when $version was refused"
echo "upgraded from $version to $newer_version; $version refused over it"

# Removed, with nothing left.
msiexec /x "$work/newer.msi" || fail "not removed"
nothing_left "removed"
for product in "$code" "$newer_code"; do
  if wine msiexec /x "$product" /qn >/dev/null 2>&1; then fail "$product still known to msiexec"; fi
done
[ "$failures" -eq 0 ] || exit 1
echo "removed: no file, shortcut or uninstall entry left"

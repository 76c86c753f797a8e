#!/usr/bin/env bash
# The MSI under Wine's msiexec, in the prefix that scripts/with-wine set up:
# it refuses to install where Brenvale's own installer did, or for one user
# only, installs where INSTALLDIR says, installs every file it holds (the
# COM4 helper among them) with its Start-menu entries and its uninstall
# entry, replaces the same version built again with a file changed, is
# upgraded by a higher version (built here from the same files) in the
# folder of the install there is or in the one that the upgrade's command
# line gives, refuses to go back to a lower one, and leaves nothing once
# removed. Given the x86 MSI too, the x64 one in a 64-bit prefix replaces
# it in its folder.
#   msi_test.sh MSI SETTINGS STAGE BUILD_MSI_CMAKE [X86_MSI]
# (msiexec's status comes back through Wine cut to its low byte: only zero
# and non-zero are compared.)
set -euo pipefail
msi=$(realpath "$1") settings=$2 stage=$3 build_msi=$4 x86_msi=${5:+$(realpath "$5")}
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
# The same version built again, with one file changed.
cp -r "$stage" "$work/changed"
echo "Rifatto." >>"$work/changed/LEGGIMI.txt"
cmake -DSETTINGS="$settings" -DSTAGE="$work/changed" -DVERSION="$version" -DOUT="$work/changed.msi" \
  -P "$build_msi"
changed_code=$(property "$work/changed.msi" ProductCode)
[ "$changed_code" != "$code" ] || fail "the same version with a file changed has the same ProductCode"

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
# Both registry views where there are two.
views=(/reg:32)
[ -d "$drive/windows/syswow64" ] && views+=(/reg:64)
x86_code=${x86_msi:+$(property "$x86_msi" ProductCode)}
products=("$code" "$newer_code" "$changed_code" ${x86_code:+"$x86_code"})
nothing_left() {
  local when=$1 where=${2:-$folder}
  [ ! -e "$where" ] || fail "$when: $where is left: $(find "$where" | head -5 | paste -sd ' ')"
  [ -z "$(shortcuts)" ] || fail "$when: shortcuts left: $(shortcuts)"
  for product in "${products[@]}"; do
    [ -z "$(entry "$product")" ] || fail "$when: the uninstall entry $product is left"
  done
  for key_view in "${views[@]}"; do
    if wine reg query 'HKLM\Software\Brenvale' "$key_view" >/dev/null 2>&1; then
      fail "$when: HKLM\Software\Brenvale is left ($key_view)"
    fi
  done
}
# The folder that the install keeps for the next one, in the 32-bit view.
kept_folder() {
  wine reg query 'HKLM\Software\Brenvale' /v InstallDir /reg:32 2>/dev/null | tr -d '\r' |
    sed -n 's/.*InstallDir    REG_SZ    //p'
}
for product in "${products[@]}"; do
  msiexec /x "$product" || true # from an earlier run that failed
done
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

# INSTALLDIR is honoured; an upgrade stays in the folder of the install
# there is, unless its own command line gives another.
elsewhere="$drive/Laboratorio/Brenvale"
msiexec /i "$msi" 'INSTALLDIR=C:\Laboratorio\Brenvale' || fail "INSTALLDIR: not installed"
[ -f "$elsewhere/brenvale.exe" ] || fail "INSTALLDIR: no $elsewhere/brenvale.exe"
[ ! -e "$folder" ] || fail "INSTALLDIR: $folder made too"
[ "$(kept_folder)" = 'C:\Laboratorio\Brenvale\' ] || fail "INSTALLDIR: the folder kept is '$(kept_folder)'"
msiexec /i "$work/newer.msi" || fail "INSTALLDIR: not upgraded"
[ -f "$elsewhere/brenvale.exe" ] && [ ! -e "$folder" ] ||
  fail "INSTALLDIR: the upgrade left $elsewhere ($(find "$drive" -maxdepth 3 -name Brenvale | paste -sd ' '))"
msiexec /x "$newer_code" || fail "INSTALLDIR: not removed"
nothing_left "removed from INSTALLDIR" "$elsewhere"
echo "INSTALLDIR: installed into C:\\Laboratorio\\Brenvale, upgraded there, and removed from it"

moved="$drive/Altrove/Brenvale"
msiexec /i "$msi" 'INSTALLDIR=C:\Laboratorio\Brenvale' || fail "INSTALLDIR on the upgrade: not installed"
msiexec /i "$work/newer.msi" 'INSTALLDIR=C:\Altrove\Brenvale' || fail "INSTALLDIR on the upgrade: not upgraded"
[ -f "$moved/brenvale.exe" ] || fail "INSTALLDIR on the upgrade: no $moved/brenvale.exe"
[ ! -e "$elsewhere" ] || fail "INSTALLDIR on the upgrade: $elsewhere is left"
[ "$(kept_folder)" = 'C:\Altrove\Brenvale\' ] || fail "INSTALLDIR on the upgrade: the folder kept is '$(kept_folder)'"
msiexec /x "$newer_code" || fail "INSTALLDIR on the upgrade: not removed"
nothing_left "removed after INSTALLDIR on the upgrade" "$moved"
echo "INSTALLDIR on the upgrade's command line: upgraded into C:\\Altrove\\Brenvale, nothing left in the folder before"

# The 32-bit package's folder, taken by the 64-bit one that replaces it.
if [ -n "$x86_msi" ] && [ "$arch" = x64 ]; then
  msiexec /i "$x86_msi" 'INSTALLDIR=C:\Laboratorio\Brenvale' || fail "x86 to x64: the x86 MSI not installed"
  msiexec /i "$msi" || fail "x86 to x64: not installed over the x86 MSI"
  cmp -s "$stage/brenvale.exe" "$elsewhere/brenvale.exe" ||
    fail "x86 to x64: no x64 brenvale.exe in $elsewhere ($(find "$drive" -maxdepth 3 -name Brenvale | paste -sd ' '))"
  view=/reg:32
  [ -z "$(entry "$x86_code")" ] || fail "x86 to x64: the x86 MSI's uninstall entry is left"
  view=/reg:64
  [ -n "$(entry "$code")" ] || fail "x86 to x64: no uninstall entry"
  msiexec /x "$code" || fail "x86 to x64: not removed"
  nothing_left "removed after x86 to x64" "$elsewhere"
  echo "x86 to x64: the x64 MSI replaced the x86 one in C:\\Laboratorio\\Brenvale"
fi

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
# The COM4 helper (and the x86 package's x64 one), which asks for an
# administrator, in Program Files, where only administrators can write.
for helper in "$stage"/brenvale-imposta-com4*.exe; do
  grep -qa 'level="requireAdministrator"' "$folder/$(basename "$helper")" ||
    fail "$(basename "$helper") in ${folder#"$drive"/} asks for no administrator"
done
echo "installed: $(find "$folder" -type f | wc -l) files as built into ${folder#"$drive"/}, $(shortcuts), its uninstall entry"

# The same version built again, with a file changed: it replaces the
# install, file and entry.
msiexec /i "$work/changed.msi" || fail "the same version with a file changed: not installed"
cmp -s "$work/changed/LEGGIMI.txt" "$folder/LEGGIMI.txt" ||
  fail "the same version with a file changed: the old LEGGIMI.txt stayed"
[ -z "$(entry "$code")" ] || fail "the same version with a file changed: the old uninstall entry is left"
[ -n "$(entry "$changed_code")" ] || fail "the same version with a file changed: no uninstall entry"
msiexec /x "$changed_code" || fail "the same version with a file changed: not removed"
nothing_left "removed after the same version with a file changed"
msiexec /i "$msi" || fail "not installed again"
echo "the same version built again with a file changed: it replaced the install, one entry left"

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

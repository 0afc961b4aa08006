#!/bin/bash
# Checks the resources that the build put into updater.exe, from a dump made
# by the resource compiler (no Wine needed):
#   check_updater_resources.sh WINDRES UPDATER.EXE PACKAGE
# PACKAGE is the package file that should be embedded, or "" for the stub.
set -u
windres=$1 exe=$2 package=$3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

dump=$("$windres" -J coff -i "$exe" -O rc 2>&1) || { echo "FAIL: cannot read the resources of $exe: $dump"; exit 1; }

# The manifest: RT_MANIFEST (24), id 1, administrator level, no common
# controls dependency.
manifest=$(printf '%s\n' "$dump" | sed -n '/^1 24 /,/^END/p')
[[ -n $manifest ]] || fail "no RT_MANIFEST resource with id 1"
grep -q 'level=""requireAdministrator""' <<<"$manifest" || fail "the manifest does not request requireAdministrator"
grep -q 'uiAccess=""false""' <<<"$manifest" || fail "the manifest does not set uiAccess false"
grep -qi 'Common-Controls' <<<"$manifest" && fail "the manifest depends on the common controls"
[[ $(grep -c '^1 24 ' <<<"$dump") == 1 ]] || fail "more than one manifest"

# Both dialog templates, Japanese.
for id in 100 101; do
  grep -q "^$id DIALOGEX" <<<"$dump" || fail "no dialog template $id"
done
printf '%s\n' "$dump" | grep -B3 '^100 DIALOGEX' | grep -q '^LANGUAGE 17, 1$' || fail "dialog 100 is not Japanese"

# The package: resource type "UPDATE", id 102, Japanese, only when one was given.
has_package=0
grep -q '^102 "UPDATE"' <<<"$dump" && has_package=1
if [[ -n $package ]]; then
  ((has_package)) || fail "no package resource although UPDATE_PACKAGE is $package"
  printf '%s\n' "$dump" | grep -B3 '^102 "UPDATE"' | grep -q '^LANGUAGE 17, 1$' || fail "the package is not Japanese"
else
  ((has_package)) && fail "the stub carries a package"
fi

if ((failures)); then
  echo "$failures check(s) failed for $exe"
  exit 1
fi
echo "updater.exe resources: manifest, dialogs 100 and 101$([[ -n $package ]] && echo ', package 102') as expected"

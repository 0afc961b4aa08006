#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when missing:
# the native and MinGW-w64 compilers, CMake, GoogleTest, Wine, clang with
# libFuzzer (the fuzz preset), the MinGW binutils and a code signer (the
# embed tests read and sign executables), and the ja_JP.UTF-8 locale that
# gives Wine code page 932.
set -euo pipefail

packages=(cmake g++ g++-mingw-w64-x86-64-posix googletest libgtest-dev nettle-dev pkg-config zlib1g-dev liblz4-dev wine64 wine locales xz-utils gzip
          clang libclang-rt-dev binutils-mingw-w64-x86-64 osslsigncode openssl)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# Wine's recommended packages (its fonts, GnuTLS, ...) are what the dialogs
# and the tests were run with, so they are installed too.
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "install-deps: generating the ja_JP.UTF-8 locale"
  as_root sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi

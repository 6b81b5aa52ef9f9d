#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Scrawlmark.
# Sourced by build.sh and test.sh; needs root (or sudo) only when something
# is missing.
set -euo pipefail

scrawl_packages=(cmake ninja-build g++ pkg-config libncurses-dev libtelnet-dev
                 libgtest-dev libbenchmark-dev tmux socat telnet
                 clang libclang-rt-14-dev strace libfaketime
                 man-db groff-base dpkg-dev
                 x11-utils xterm xvfb fonts-dejavu-core
                 binkd crashmail iproute2 util-linux)
# The character-set test runs xterm on Xvfb and luit (from x11-utils, named
# before xterm so that xterm's recommendation of luit is met by it: the
# separate luit package breaks x11-utils, and with it the browser test).
# The shared-wall test runs Debian's tosser and mailer in a private
# network namespace (unshare from util-linux, ip from iproute2).

# The remote-caller end-to-end tests run a Node program (npm ci fetches its
# packages); a Node that brought its own npm needs nothing from Debian.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || scrawl_packages+=(nodejs npm)

# The packages named that are not installed, one a line.
scrawl_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# Installs the packages named from Debian's archive, as root or through
# sudo; returns 2 when neither is at hand, apt-get's code when it fails.
scrawl_apt_install() {
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || return 2
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

scrawl_install_deps() {
  local missing code=0
  mapfile -t missing < <(scrawl_missing_packages "${scrawl_packages[@]}" "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  scrawl_apt_install "${missing[@]}" || code=$?
  if [ "$code" = 2 ]; then
    echo "These Debian packages are needed and installing them needs root:" >&2
    echo "  apt-get install ${missing[*]}" >&2
  fi
  [ "$code" = 0 ] || exit 1
}

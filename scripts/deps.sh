#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Scrawlmark.
# Sourced by build.sh and test.sh; needs root (or sudo) only when something
# is missing.
set -euo pipefail

scrawl_packages=(cmake ninja-build g++ pkg-config libncurses-dev libtelnet-dev
                 libgtest-dev libbenchmark-dev tmux socat telnet
                 clang libclang-rt-14-dev strace
                 man-db groff-base dpkg-dev)
# The remote-caller end-to-end tests run a Node program (npm ci fetches its
# packages); a Node that brought its own npm needs nothing from Debian.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || scrawl_packages+=(nodejs npm)

scrawl_install_deps() {
  local missing=()
  for p in "${scrawl_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "These Debian packages are needed and installing them needs root:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

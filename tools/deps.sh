#!/usr/bin/env bash
# Installs every package Tessarine needs to build, run and test (Debian 12).
set -euo pipefail
# The MinGW-w64 packages build the Windows patch program; wine runs it in the tests.
PKGS="build-essential cmake ninja-build qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins libgl1-mesa-dev libglu1-mesa-dev
      libgl1-mesa-dri xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
      libboost-stacktrace-dev zlib1g-dev qt6-multimedia-dev libgcrypt20-dev
      g++-mingw-w64-x86-64 libz-mingw-w64-dev libgcrypt-mingw-w64-dev wine wine64"
if dpkg -s $PKGS >/dev/null 2>&1; then
  exit 0
fi
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $PKGS

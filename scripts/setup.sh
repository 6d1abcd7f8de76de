#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark,
# fuzz and run. Does nothing when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl1-mesa-dev qt6-translations-l10n
  zlib1g-dev libpcre2-dev libdtl-dev
  libgsf-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev clang-format
  fonts-dejavu-core fonts-liberation
  xvfb xauth x11-apps stress-ng
  unrtf
  lintian desktop-file-utils appstream shared-mime-info xdg-utils libglib2.0-bin
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npx fetches the SARIF validator; a Node.js installed otherwise (with its own
# npm) is kept as it is.
if ! command -v npx >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Installs the Debian packages that building and testing Dovrel need, when
# any of them is missing. Usage: tools/install-deps.sh [extra packages...]
# Extras: unrtf (the converter benchmark's comparison); pandoc,
# libreoffice-writer-nogui and abiword (remaking the RTF fixtures with
# richtext/tests/data/make_fixtures.sh); clang (the fuzz targets).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg62-turbo-dev libssl-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcmark-dev  # reading Markdown for the import
  libhunspell-dev hunspell-en-us  # spell checking and its English dictionary
  libjpeg-turbo-progs imagemagick libimage-exiftool-perl  # JPEG benchmark, test-fixture script
  qt6-image-formats-plugins  # WebP and TIFF for Import Image and add-image
  poppler-utils  # the Image page test looks at its printed PDF
  fonts-dejavu-core
  chromium libjpeg-turbo-progs
  pandoc  # the Markdown export test reads every file it writes
  "$@"
)

# DOVREL_INTEROP=1: LibreOffice and pandoc for the interoperability check
# of the RTF writer (ctest -L interop), which is skipped without them.
if [ "${DOVREL_INTEROP:-0}" = 1 ]; then
  packages+=(libreoffice-writer-nogui pandoc)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

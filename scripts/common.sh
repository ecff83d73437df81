# Shared by run.sh, test.sh and .ci/run: install what is missing, configure and build.
# shellcheck shell=bash

ONDRAL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ONDRAL_BUILD="${ONDRAL_BUILD:-$ONDRAL_ROOT/build}"
ONDRAL_PACKAGES=(g++ cmake ninja-build qt6-base-dev libqcustomplot-dev libjpeg62-turbo-dev
                 qt6-translations-l10n libgtest-dev libgmock-dev libbenchmark-dev)
# What a lab script needs to drive the program: PyVISA and the PyMeasure driver
# (scripts/client_pyvisa.py, scripts/ondral_pymeasure.py); run.sh installs them too.
ONDRAL_DRIVER_PACKAGES=(python3-pyvisa python3-pyvisa-py python3-pymeasure)
# What only the tests need: the clients above (tests/app/distance_pyvisa.sh and its scripts);
# the one-shot tool lxi where the archive has it (distance_lxi.py is skipped otherwise).
ONDRAL_TEST_PACKAGES=("${ONDRAL_DRIVER_PACKAGES[@]}")
ONDRAL_OPTIONAL_TEST_PACKAGES=(lxi-tools)

ondral_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

# Installs the build's packages and any named as arguments.
ondral_install() {
  local missing
  missing="$(ondral_missing_packages "${ONDRAL_PACKAGES[@]}" "$@")"
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "These Debian packages are missing: $missing" >&2
      echo "Install them as root (apt-get install $missing), or install sudo, then run again." >&2
      return 1
    fi
  fi
  # shellcheck disable=SC2086
  if ! { "${sudo[@]}" apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq $missing; }; then
    echo "Could not install: $missing (apt-get failed; see above)." >&2
    return 1
  fi
}

# Configures (first time, or whenever options are given) and builds in $ONDRAL_BUILD.
# Arguments are CMake options, e.g. -DONDRAL_WERROR=ON.
ondral_build() {
  if [ ! -f "$ONDRAL_BUILD/build.ninja" ] || [ "$#" -gt 0 ]; then
    cmake -S "$ONDRAL_ROOT" -B "$ONDRAL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" ||
      return 1
  fi
  cmake --build "$ONDRAL_BUILD"
}

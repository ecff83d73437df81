#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test headless.
#   ./test.sh              in build/
#   ./test.sh --sanitize   with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/
#   ./test.sh --paquet     in build/, only the Debian package and what it installs (pages, entries)
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

options=(-DONDRAL_WERROR=ON)
selection=()
case "${1:-}" in
  "") ;;
  --paquet) selection=(-R '^(paquet|install)\.') ;;
  --sanitize)
    ONDRAL_BUILD="${ONDRAL_SANITIZE_BUILD:-$ONDRAL_ROOT/build-sanitize}"
    options+=(-DONDRAL_SANITIZE=ON)
    # Leaks are errors too; what the window system's libraries keep for the process's life is
    # not ours (see the suppressions file).
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$ONDRAL_ROOT/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
  *)
    echo "usage: ./test.sh [--sanitize|--paquet]" >&2
    exit 2
    ;;
esac

# The package's build and its checks: dpkg-shlibdeps and file, lintian, the manual pages' renderer
# and indexer, the AppStream and menu entry validators.
ondral_install "${ONDRAL_TEST_PACKAGES[@]}" dpkg-dev file lintian groff-base man-db appstream \
  desktop-file-utils
ondral_install "${ONDRAL_OPTIONAL_TEST_PACKAGES[@]}" ||
  echo "Not installed: ${ONDRAL_OPTIONAL_TEST_PACKAGES[*]}; the tests that use them are skipped." >&2
ondral_build "${options[@]}"
if [ "${1:-}" = --paquet ]; then
  # The README's command, then the checks of the same package.
  cmake --build "$ONDRAL_BUILD" --target package
  ls "$ONDRAL_BUILD"/ondral_*_"$(dpkg --print-architecture)".deb
fi
cd "$ONDRAL_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300 "${selection[@]}"

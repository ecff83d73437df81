#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what the checked-in .clang-format makes of it.
# Fix with: git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
source "$(dirname "$0")/common.sh"
ondral_install clang-format
cd "$ONDRAL_ROOT"
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "Format: every file matches .clang-format"

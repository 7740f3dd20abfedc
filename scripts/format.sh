#!/usr/bin/env bash
# clang-format on every C++ file of the project (never on CMake or other files).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -co --exclude-standard -- '*.h' '*.cpp' | xargs -r clang-format -i

#!/usr/bin/env bash
# Until the desktop client exists: a seeded headless session of the game scene, printed as it happens.
set -euo pipefail
cd "$(dirname "$0")/.."
exec ./build/release/src/hilo-sim --demo "${1:-7}"

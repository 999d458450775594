#!/usr/bin/env bash
# Builds Vondrel (the dev preset) and starts the 32-bit edition.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake --preset dev
cmake --build --preset dev -j"$(nproc)"
exec build/dev/ui/vondrel32 "$@"

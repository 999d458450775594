#!/usr/bin/env bash
# Builds Vondrel's two programs (the dev preset) and starts the 32-bit edition.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake --preset dev
cmake --build --preset dev -j"$(nproc)" --target vondrel32 vondrel16
exec build/dev/ui/vondrel32 "$@"

#!/usr/bin/env bash
# Sets up the machine if needed, builds Lirenna and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" lirenna
exec "$root/build/bundle/lirenna" "$@"

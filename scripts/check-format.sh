#!/usr/bin/env bash
# Fails when a C++ file differs from the layout of the project's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/project-files.sh
project_files '*.cc' '*.h' | tr '\n' '\0' | xargs -0 clang-format --dry-run --Werror

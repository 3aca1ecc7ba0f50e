#!/usr/bin/env bash
# Fails when an installation step draws, clears the screen or prints: the steps of engine/,
# machine/ and sysfiles/ report what happens as events (script/events.h) and ask through the
# question interface; only the front ends render. Tests may do anything.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/project-files.sh

# Window, menu and screen calls of ui/, and the C and C++ ways of printing.
forbidden='\b(open_window(_centered)?|close_window|clear_screen|save_screen|restore_screen|print_formatted|print_centered|print_wrapped|move_cursor|draw_separator|set_window_shadow|begin_menu|add_menu_item|end_menu|run_menu|update_screen_if_due|flush_screen|printf|fprintf|puts|fputs|putchar|perror)[[:space:]]*\(|std::(cout|cerr)|#[[:space:]]*include[[:space:]]*"ui/(window|screens|terminal)\.h"'
status=0
while IFS= read -r file; do
  case "$file" in *_test.cc | *_testing.h) continue ;; esac
  if grep -nE "$forbidden" "$file" | grep -v '^[0-9]*:[[:space:]]*//' >/tmp/check-steps.$$; then
    sed "s|^|$file:|" /tmp/check-steps.$$ >&2
    status=1
  fi
done < <(project_files 'engine/*.cc' 'engine/*.h' 'machine/*.cc' 'machine/*.h' 'sysfiles/*.cc' 'sysfiles/*.h')
rm -f /tmp/check-steps.$$
[ $status -eq 0 ] || echo "check-steps: the steps above draw or print; report an event or ask a question instead" >&2
exit $status

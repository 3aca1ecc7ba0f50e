#!/usr/bin/env bash
# Checks that the code a signal handler runs holds no curses call and no allocation: the handler
# itself, the emergency path, and the functions registered for it. Each is named with its file;
# its body (from its first line to the closing brace in column 0) must hold only calls that are
# async-signal-safe. A function given to register_emergency_cleanup belongs in the list.
set -euo pipefail
cd "$(dirname "$0")/.."
handlers=(
  "platform/process.cc:void on_signal("
  "platform/process.cc:void emergency_exit("
  "platform/process.cc:void end_as_signal("
  "dos/file_replacement.cc:void remove_in_flight("
  "journal/journal.cc:void print_undo_hint("
)
forbidden='std::string|std::vector|std::to_string|new |malloc|calloc|realloc|free\(|printf|fputs|fwrite|std::cout|std::cerr|endwin|refresh|curs_set|curses|write_log|std::function|throw |\.push_back|\.append|\+='
status=0
for entry in "${handlers[@]}"; do
  file=${entry%%:*}
  start=${entry#*:}
  body=$(awk -v start="$start" 'index($0, start) { on = 1 } on { print } on && /^}/ { exit }' "$file")
  if [ -z "$body" ]; then
    echo "check-signal-handlers: $start not found in $file" >&2
    status=1
    continue
  fi
  if found=$(grep -nE "$forbidden" <<<"$body"); then
    echo "check-signal-handlers: $file: ${start%(} is run from a signal handler but holds:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit $status

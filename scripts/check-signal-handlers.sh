#!/usr/bin/env bash
# Checks that the code a signal handler runs holds no curses call and no allocation: the handler
# itself, the emergency path, and the functions registered for it. Each is named with its file;
# its body (from its first line to the closing brace in column 0) may call only the
# async-signal-safe functions, lock-free atomics and handlers listed below, and holds none of
# the forbidden words (containers, strings, output streams, allocation). A function given to
# register_emergency_cleanup belongs in the list.
set -euo pipefail
cd "$(dirname "$0")/.."
handlers=(
  "platform/process.cc:void on_signal("
  "platform/process.cc:void emergency_exit("
  "platform/process.cc:void end_as_signal("
  "dos/file_replacement.cc:void remove_in_flight("
  "journal/journal.cc:void print_undo_hint("
)
# A call to anything else (a curses function, a library function that may allocate or lock)
# fails the check, whatever its name.
allowed_calls=" write kill tcsetattr sigaction sigemptyset sigaddset sigprocmask raise _exit
  unlinkat unlink close load store exchange compare_exchange_strong
  on_signal emergency_exit end_as_signal remove_in_flight print_undo_hint print_hint "
keywords=" if for while switch return sizeof alignof decltype noexcept static_cast const_cast
  reinterpret_cast "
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
  # The calls after the function's own head: names (template arguments and all) followed by an
  # opening parenthesis.
  calls=$(grep -oE '(::)?[A-Za-z_][A-Za-z0-9_]*(<[^()]*>)?[[:space:]]*\(' <<<"${body#*\{}" |
    sed -E 's/^:://; s/<.*//; s/[[:space:]]*\($//' | sort -u)
  for call in $calls; do
    case "$allowed_calls$keywords" in
      *[[:space:]]"$call"[[:space:]]*) ;;
      *)
        echo "check-signal-handlers: $file: ${start%(} is run from a signal handler but calls $call()" >&2
        status=1
        ;;
    esac
  done
done
exit $status

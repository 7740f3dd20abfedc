#!/bin/sh
# Each argument is a case "STATUS PROGRAM ARG...": the program must exit with STATUS and, for a
# command line that is refused (2) or asks for help (0), print its usage.
failed=0
for c in "$@"; do
  want=${c%% *}
  command=${c#* }
  out=$(sh -c "$command" 2>&1)
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $command: exit $got, expected $want"
    failed=1
  elif ! printf '%s' "$out" | grep -qi usage; then
    echo "FAIL $command: no usage in its output"
    failed=1
  else
    echo "ok   $command"
  fi
done
exit $failed

# Sourced by the test scripts: a process that crashes during a test leaves a core dump, and a
# failed run prints the stack of each crash, so that a rare crash is read once instead of being
# guessed at from a failed test's name.
#   core_dumps_on FOLDER   dumps go to FOLDER (emptied first) from here on
#   core_dumps_report      prints one stack per dump; says so when there was none
#   core_dumps_off         no dumps from here on; the system's own pattern back

core_dumps_folder=""
core_dumps_saved_pattern=""

core_dumps_on() {
  core_dumps_folder=$1
  rm -rf "$core_dumps_folder"
  mkdir -p "$core_dumps_folder"
  # The soft limit only: it can be raised again after core_dumps_off, up to the hard one.
  ulimit -S -c "$(ulimit -H -c)"
  # The pattern is system-wide and only root may set it; elsewhere dumps follow the system's own.
  if [ -w /proc/sys/kernel/core_pattern ]; then
    core_dumps_saved_pattern=$(cat /proc/sys/kernel/core_pattern)
    # %E is the program's path with '!' for '/', read back by the report.
    echo "$core_dumps_folder/core.%p.%E" >/proc/sys/kernel/core_pattern
  else
    echo "core dumps: cannot set /proc/sys/kernel/core_pattern; dumps go where the system says"
  fi
}

core_dumps_off() {
  ulimit -S -c 0
  if [ -n "$core_dumps_saved_pattern" ]; then
    echo "$core_dumps_saved_pattern" >/proc/sys/kernel/core_pattern
  fi
  core_dumps_saved_pattern=""
}

core_dumps_report() {
  local found=0 core program
  for core in "$core_dumps_folder"/core.*; do
    [ -e "$core" ] || continue
    found=1
    program=${core#*/core.*.}
    program=${program//!//}
    echo "== crash: $program (dump $core)"
    # The engine's own frames show as "??" in its library: its debug symbols are not installed.
    gdb -batch -nx -q -ex "bt 30" "$program" "$core" 2>&1 |
      grep -v '^$\|^\[New LWP\|^\[Thread debugging\|^Using host libthread_db\|^warning: \|No such file or directory'
  done
  [ "$found" = 1 ] || echo "== no process crashed (no core dump in $core_dumps_folder)"
}

# Sourced by the Linux window tests (not run): the tool runs with a scratch
# home folder of its own, and afterwards the test checks that it wrote
# nothing there, nor the toolkit's system-wide preference file. The tool
# writes its answer and m428.dat beside itself, and nothing else, anywhere.
#
# scratch_home OWNER: makes $work/home (owned by OWNER, a user id, when
# given: the tool may run as an ordinary user) and sets `home_env` to the
# words that start a program with it: "${home_env[@]}" PROGRAM. The
# caller provides $work and fail().
# home_untouched: fails when the tool left anything in the scratch home or
# changed the system-wide preference file of the toolkit.
toolkit_prefs=/etc/fltk/fltk.org/fltk.prefs

# The system-wide file's state: absent, or its change time.
toolkit_prefs_state() { stat -c %z "$toolkit_prefs" 2>/dev/null || echo absent; }

scratch_home() {
  mkdir -p "$work/home"
  [ -z "${1:-}" ] || chown "$1:$1" "$work/home"
  home_env=(env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME
    HOME="$work/home")
  toolkit_prefs_before=$(toolkit_prefs_state)
}

home_untouched() {
  local left
  left=$(cd "$work/home" && find . -mindepth 1 | sort | tr '\n' ' ')
  [ -z "$left" ] || fail "the tool wrote into its home folder: $left"
  [ "$(toolkit_prefs_state)" = "$toolkit_prefs_before" ] ||
    fail "the tool wrote the toolkit's system-wide preferences ($toolkit_prefs)"
}

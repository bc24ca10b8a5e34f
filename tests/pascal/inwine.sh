#!/usr/bin/env bash
# Runs one test command (a Python script) inside a fresh Wine prefix set up
# like a Japanese Windows system (tests/e2e-win/lib.sh: code page 932, the
# fonts, one Wine server for the run): the command gets WINEPREFIX, the
# locale's variables and M428_WORK (a scratch folder of its own), and
# everything is removed afterwards.
#
# Usage: inwine.sh NAME COMMAND [ARGUMENT ...]
# Exit status: the command's; 77 (skip) when Wine is missing.
name=$1
shift
# shellcheck source-path=SCRIPTDIR source=../e2e-win/lib.sh
source "$(dirname "$0")/../e2e-win/lib.sh"
need_tools wine wineboot wineserver
make_prefix
check_code_page
status=0
env "${wine_env[@]}" M428_WORK="$work/test" "$@" || status=$?
exit "$status"

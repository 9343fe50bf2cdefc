#!/usr/bin/env bash
# CTest's start and stop of a service (tests/services/Fixtures.cmake): the
# same scripts as by hand, in a folder fixed per build so that the tests
# can name it. A start first takes down what an interrupted run left there.
#
#   fixture.sh start|stop linux|wayland|wine FOLDER [ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:?usage: fixture.sh start|stop SERVICE FOLDER} service=${2:?service} folder=${3:?folder}
shift 3

case $service in
  linux) start=("$here/linux-start.sh" --netns "$folder") stop=("$here/linux-stop.sh" "$folder") ;;
  wayland) start=("$here/sway-start.sh" "$folder") stop=("$here/sway-stop.sh" "$folder") ;;
  wine) start=("$here/wine-start.sh" "$folder" "$@") stop=("$here/wine-stop.sh" "$folder") ;;
  *) echo "fixture: unknown service '$service'" >&2; exit 2 ;;
esac

case $action in
  start)
    "${stop[@]}" || { echo "fixture: what a former run left in $folder cannot be stopped" >&2; exit 1; }
    # The scripts print the folder: CTest shows it with the output.
    "${start[@]}" </dev/null ;;
  stop) "${stop[@]}" ;;
  *) echo "fixture: unknown action '$action'" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# The .deb of one built tree made by cpack under the umasks a builder may
# have (002, 022, 027, 077): the same bytes each time, every folder 0755,
# every file 0644 or 0755. The one made under 077 is installed with dpkg
# into a fresh root, and a user who is not root runs -p and -c from there.
# Then the library folder is made one nobody else may search: the program
# says which file it cannot use, and why.
#
#   umask-package.sh CPACK BUILD_DIR OUT_DIR
set -euo pipefail
cpack=$1 build=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
fail() { echo "umask-package: $*" >&2; exit 1; }

for mask in 022 002 027 077; do
  (umask "$mask" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out/$mask") >"$out/$mask.log" 2>&1 ||
    { cat "$out/$mask.log" >&2; fail "cpack under umask $mask failed"; }
  rm -rf "$out/$mask/_CPack_Packages"
done
shopt -s nullglob
reference=("$out"/022/*.deb)
((${#reference[@]} == 1)) || fail "expected one .deb under umask 022, found ${#reference[@]}"
status=0
for mask in 002 027 077; do
  package=$out/$mask/$(basename "${reference[0]}")
  if cmp -s "${reference[0]}" "$package"; then
    echo "umask-package: under umask $mask the same bytes as under 022"
  else
    echo "umask-package: under umask $mask another package than under 022" >&2
    status=1
  fi
  # Read from the package itself, whatever the comparison said.
  while read -r mode owner _ _ _ path; do
    case $mode in
      drwxr-xr-x | -rw-r--r-- | -rwxr-xr-x) ;;
      *) echo "umask-package: under umask $mask $path is $mode" >&2; status=1 ;;
    esac
    [[ $owner == root/root ]] || { echo "umask-package: under umask $mask $path is $owner's" >&2; status=1; }
  done < <(dpkg-deb --contents "$package")
done
((status == 0)) || exit 1

# A user who is not root; what it runs must be readable to it from the top.
user=nobody
id -u "$user" >/dev/null 2>&1 || fail "no user $user to run the installed program as"
as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 0755 "$root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The root has no libc package: the dependencies are the host's.
(umask 077 && dpkg --root="$root" --force-depends --log=/dev/null -i "$out/077/$(basename "${reference[0]}")") \
  >"$out/dpkg.log" 2>&1 || { cat "$out/dpkg.log" >&2; fail "dpkg -i of the package made under umask 077 failed"; }
program=$root/usr/bin/condivo
as_user test -x "$program" || fail "$user cannot run $program"

# -p through a clipboard helper (the display does not open, so the program
# falls back to xclip, after starting condivo-clipboard), and -c with its
# encoded text, which the layer answers for a session with no bus.
helpers=$root/helpers
mkdir "$helpers"
printf '#!/bin/sh\n/bin/cat >"$0.stdin"\n' >"$helpers/xclip"
chmod 0755 "$helpers/xclip"
chown "$user" "$helpers"
run_p() { as_user env -i PATH="$helpers" DISPLAY=:4711 "$program" -p s3cret; }
run_c() {
  as_user env -i DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-such-bus" "$program" -c '\\127.0.0.1\docs' alice "$1"
}
# The outputs are patterns: each -p draws a new encoding.
expect() {  # what, expected status, standard output's pattern, standard error's, command...
  local what=$1 want_status=$2 want_out=$3 want_err=$4 got_status=0 got_out got_err
  shift 4
  "$@" >"$out/run.out" 2>"$out/run.err" || got_status=$?
  got_out=$(tr -d '\r' <"$out/run.out") got_err=$(tr -d '\r' <"$out/run.err")
  if [[ $got_status != "$want_status" || ! $got_out =~ ^$want_out$ || ! $got_err =~ ^$want_err$ ]]; then
    printf 'umask-package: %s: status %s, out:\n%s\nerr:\n%s\nnot status %s, out:\n%s\nerr:\n%s\n' "$what" \
      "$got_status" "$got_out" "$got_err" "$want_status" "$want_out" "$want_err" >&2
    status=1
  else
    echo "umask-package: $what: status $got_status: $(head -n1 <<<"$got_out") $got_err"
  fi
}
printed=$'Password codificata:  ([0-9a-f]+)\nCopiata negli appunti.'
expect "-p as $user" 0 "$printed" "" run_p
encoded=$(sed -n 's/^Password codificata:  //p' "$out/run.out" | tr -d '\r')
[[ -n $encoded && $(cat "$helpers/xclip.stdin") == "$encoded" ]] || fail "xclip was not handed the encoded text"
expect "-c as $user" 0 ERROR_NO_NETWORK "" run_c "$encoded"

# A folder of the install nobody else may search.
layer_folder=$(dirname "$(find "$root/usr/lib" -name libcondivo-net.so)")
chmod 0700 "$layer_folder"
expect "-c as $user, $layer_folder 0700" 1 "" \
  "Network layer unavailable: cannot use $root/usr/[^ ]*/condivo/libcondivo-net.so: Permission denied" run_c "$encoded"
expect "-p as $user, $layer_folder 0700" 1 "$printed" \
  "Clipboard unavailable: cannot use $root/usr/[^ ]*/condivo/condivo-clipboard: Permission denied" run_p
exit $status

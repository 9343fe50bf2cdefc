#!/usr/bin/env bash
# What configure takes as the publisher: any text of code page 1252, each
# kind of letter on its own, plain to hostile; none at all, a control
# character or a letter outside 1252 is refused with a line that says why.
# The rules are cmake/WindowsCodePage.cmake's, run on each publisher alone;
# the empty one is also given to a real configure of the Windows build.
#
#   publisher-rules.sh CMAKE CMAKE_GENERATOR SOURCE_DIR TOOLCHAIN_FILE OUT_DIR
set -euo pipefail
cmake=$1 generator=$2 source=$3 toolchain=$4 out=$5
rm -rf "$out"
mkdir -p "$out"
cat >"$out/rules.cmake" <<CMAKE
include("$source/cmake/WindowsCodePage.cmake")
file(READ "\${PUBLISHER_FILE}" publisher)
condivo_require_publisher(CONDIVO_PACKAGE_PUBLISHER "\${publisher}")
message("accepted")
CMAKE

# verdict, then the publisher; for a refusal, the words of its line.
cases=(
  accepted 'The Condivo developers' ''
  accepted 'Müller; Søn' ''
  accepted 'Müller & Søn' ''
  accepted 'A <B> C' ''
  accepted 'The "Condivo" developers' ''
  accepted "Condivo's developers" ''
  accepted 'Version $(var.Version) $(x' ''
  accepted 'Condivo € Œuvres ™ “quoted” – Šž Ÿ' ''
  accepted 'Società Città ÀÉÎÕÜ ßÿ ¡¿' ''
  accepted 'C:\Tools\ \\ backslashes' ''
  refused $'Tab\there' 'the control character U\+0009 cannot be part of a name'
  refused $'Bell\a' 'the control character U\+0007 cannot be part of a name'
  refused $'Next\u0085line' 'the control character U\+0085 cannot be part of a name'
  refused $'Delete\x7f' 'the control character U\+007F cannot be part of a name'
  refused '' 'CONDIVO_PACKAGE_PUBLISHER is empty'
  refused '   ' 'CONDIVO_PACKAGE_PUBLISHER is empty'
  refused 'Ωmega Città' 'the letter "Ω" \(U\+03A9\) is not in code page 1252'
  refused 'Łódź' 'the letter "Ł" \(U\+0141\) is not in code page 1252'
  refused 'Emoji 😀' 'the letter "😀" \(U\+1F600\) is not in code page 1252'
)
status=0
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  verdict=${cases[i]} publisher=${cases[i + 1]} words=${cases[i + 2]}
  printf '%s' "$publisher" >"$out/publisher-$i"
  result=0
  said=$("$cmake" -DPUBLISHER_FILE="$out/publisher-$i" -P "$out/rules.cmake" 2>&1) || result=$?
  said=$(tr -s ' \n' ' ' <<<"$said")
  if [[ $verdict == accepted ]] && ((result == 0)) && [[ $said == "accepted " ]]; then
    echo "publisher-rules: accepted: $publisher"
  elif [[ $verdict == refused ]] && ((result != 0)) && grep -qE -- "$words" <<<"$said"; then
    echo "publisher-rules: refused: $(printf '%q' "$publisher")"
  else
    printf 'publisher-rules: %q should be %s, and cmake said: %s\n' "$publisher" "$verdict" "$said" >&2
    status=1
  fi
done

# The empty one at a real configure: refused there, with the same line.
if "$cmake" -S "$source" -B "$out/empty" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCONDIVO_BUILD_TESTS=OFF \
     -DCONDIVO_PACKAGE_PUBLISHER= >"$out/empty.log" 2>&1; then
  echo "publisher-rules: configured with an empty publisher" >&2
  status=1
elif ! grep -q 'CONDIVO_PACKAGE_PUBLISHER is empty' "$out/empty.log"; then
  cat "$out/empty.log" >&2
  echo "publisher-rules: an empty publisher refused without saying so" >&2
  status=1
else
  echo "publisher-rules: an empty publisher refused at configure"
fi
exit $status

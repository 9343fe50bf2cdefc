# Wine's settings for every Windows program the tests run: source it.
# The services script and CTest's emulator script both use this file.

# The 64-bit loader itself: Debian's /usr/bin/wine wrapper prints a hint
# about wine32 unless told not to.
wine_loader=/usr/lib/wine/wine64
export WINEARCH=win64
# -all also keeps Debian's "wine32 is missing" hint away.
export WINEDEBUG=-all
# Arguments and file names reach Windows intact only under a UTF-8 locale;
# this one also makes the ANSI code page 1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No Mono/Gecko prompts; a crash exits with one line instead of a debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# Debian's wineserver makes its socket folder (wine-XXXXXX) in TMPDIR and
# never removes it, and a Wine command reaches a prefix's server only from
# the TMPDIR that server was started with. So each prefix's TMPDIR is a
# folder inside it, which goes with the prefix. Once WINEPREFIX is set.
wine_tmpdir_in_prefix() {
  mkdir -p "$WINEPREFIX/tmp"
  export TMPDIR=$WINEPREFIX/tmp
}

# Sourced by the scripts that run Windows programs. find_wine sets `wine` (runs 64-bit programs),
# `wine32` (runs 32-bit ones) and `wineserver`: the ones on PATH, else where Debian puts them
# (its wine64 and wine32 packages leave them off PATH). It fails when there is no Wine at all.
find_wine() {
    wine=$(command -v wine64 2>/dev/null || true)
    [ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; } ||
        wine=$(command -v wine 2>/dev/null || true)
    wine32=
    [ -x /usr/lib/wine/wine ] && wine32=/usr/lib/wine/wine
    [ -n "$wine32" ] || wine32=$(command -v wine 2>/dev/null || true)
    wineserver=$(command -v wineserver 2>/dev/null || true)
    [ -n "$wineserver" ] || { [ -x /usr/lib/wine/wineserver ] && wineserver=/usr/lib/wine/wineserver; } ||
        wineserver=$(dirname "${wine:-/}")/wineserver
    [ -n "$wine" ]
}

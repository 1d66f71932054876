# shellcheck shell=bash disable=SC2154  # `here` and `app_pid` are the caller's
# Sourced by the scripts that drive a window from outside: waiting for a condition instead of a
# fixed time, and the places the design table (window/design.h) gives the controls. The caller
# sets `here` (the source tree) and `app_pid` (the program driven, once started). E2E_WAIT bounds
# each wait, in seconds (120 unless set): a loaded machine makes a run slower, not red.

# Runs "$@" until it succeeds; fails when the time is up or the program has ended.
wait_until() {
    local limit=$((SECONDS + ${E2E_WAIT:-120}))
    until "$@"; do
        [ "$SECONDS" -lt "$limit" ] || return 1
        [ -z "${app_pid:-}" ] || kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
}

# An integer constant of the design table.
design_value() { sed -n "s/^constexpr int $1 = \([0-9]*\);/\1/p" "$here/window/design.h"; }

# Where the design table places control $1 in a client area of $2 x $3 pixels at the design's
# 96 pixels per inch, as "LEFT TOP WIDTH HEIGHT": its designed distances to the edges it is
# anchored to are kept, as design::anchoredPlace keeps them.
control_box() {
    local line
    line=$(grep -E "\{ \"$1\"," "$here/window/design.h") || return 1
    [[ $line =~ \{\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+)\ \},\ ([A-Za-z\ \|]+), ]] || return 1
    local l=${BASH_REMATCH[1]} t=${BASH_REMATCH[2]} w=${BASH_REMATCH[3]} h=${BASH_REMATCH[4]}
    local anchors=${BASH_REMATCH[5]}
    local grow_x=$(($2 - $(design_value clientWidth))) grow_y=$(($3 - $(design_value clientHeight)))
    if [[ $anchors == *Left* && $anchors == *Right* ]]; then
        w=$((w + grow_x))
    elif [[ $anchors == *Right* ]]; then
        l=$((l + grow_x))
    fi
    if [[ $anchors == *Top* && $anchors == *Bottom* ]]; then
        h=$((h + grow_y))
    elif [[ $anchors == *Bottom* ]]; then
        t=$((t + grow_y))
    fi
    echo "$l $t $w $h"
}

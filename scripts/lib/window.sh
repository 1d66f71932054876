# shellcheck shell=bash disable=SC2154  # `app_pid` and `window` are the caller's
# Sourced by the scripts that drive a window from outside: waiting for a condition instead of a
# fixed time, the places the design table gives the controls, and what a control shows. The
# caller sets `app_pid` (the program driven, once started) and `window` (its X window). E2E_WAIT
# bounds each wait, in seconds (120 unless set): a loaded machine makes a run slower, not red.

# Runs "$@" until it succeeds; fails when the time is up or the program has ended.
wait_until() {
    local limit=$((SECONDS + ${E2E_WAIT:-120}))
    until "$@"; do
        [ "$SECONDS" -lt "$limit" ] || return 1
        [ -z "${app_pid:-}" ] || kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
}

# Reads the design table from the program $1 (kelvane-design-table) into `design_table`, and
# checks that it places the window and each control named after $1. It fails saying why when the
# program is missing, fails or prints no such line, so that a table the scripts cannot read stops
# them at once instead of sending clicks astray.
read_design_table() {
    local program=$1 name
    shift
    [ -x "$program" ] || { echo "no design table: $program is missing" >&2; return 1; }
    design_table=$("$program") || { echo "no design table: $program failed" >&2; return 1; }
    grep -Eq '^client [0-9]+ [0-9]+$' <<<"$design_table" ||
        { echo "no design table: $program printed no client size" >&2; return 1; }
    for name in "$@"; do
        grep -Eq "^control $name [0-9]+ [0-9]+ [0-9]+ [0-9]+ [A-Za-z,]+$" <<<"$design_table" ||
            { echo "no design table: $program printed no place for $name" >&2; return 1; }
    done
}

# The window's client area as "WIDTH HEIGHT", as xdotool reports it.
client_size() {
    xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}

# Where the design table places control $1 in a client area of $2 x $3 pixels (the window's own
# when not given) at the design's 96 pixels per inch, as "LEFT TOP WIDTH HEIGHT": its designed
# distances to the edges it is anchored to are kept, as design::anchoredPlace keeps them. Fails
# saying so when the table has no such control.
control_box() {
    local width=${2:-} height=${3:-} client designed_width designed_height l t w h anchors
    [ -n "$width" ] || read -r width height < <(client_size)
    read -r _ designed_width designed_height < <(grep '^client ' <<<"$design_table")
    read -r _ _ l t w h anchors < <(grep "^control $1 " <<<"$design_table") ||
        { echo "no place for $1 in the design table" >&2; return 1; }
    local grow_x=$((width - designed_width)) grow_y=$((height - designed_height))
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

# Clicks the middle of control $1 where the design table places it in the window as it is now.
# The program takes input in order, so a click waits for nothing before it.
click_control() {
    local l t w h
    read -r l t w h < <(control_box "$1") || return 1
    xdotool mousemove --window "$window" $((l + w / 2)) $((t + h / 2)) click 1
}

# What the inside of control $1 shows, $2 pixels (4 unless given) in from where the design places
# it, as a checksum of its pixels; a border or a focus frame around the inside is left out.
control_face() {
    local l t w h inset=${2:-4}
    read -r l t w h < <(control_box "$1") || return 1
    xwd -id "$window" -silent | xwdtopnm 2>/dev/null |
        pamcut -left $((l + inset)) -top $((t + inset)) -width $((w - 2 * inset)) \
            -height $((h - 2 * inset)) | md5sum | cut -d ' ' -f 1
}
# How many colours the inside of control $1 shows: a blank face shows one or two.
control_colours() {
    local l t w h inset=4
    read -r l t w h < <(control_box "$1") || return 1
    xwd -id "$window" -silent | xwdtopnm 2>/dev/null |
        pamcut -left $((l + inset)) -top $((t + inset)) -width $((w - 2 * inset)) \
            -height $((h - 2 * inset)) | ppmhist -noheader | wc -l
}

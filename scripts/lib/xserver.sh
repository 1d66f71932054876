# Sourced by the scripts that drive a window from outside. start_xserver WIDTH HEIGHT starts a
# virtual X server on a display it finds free, and a window manager on it; it exports DISPLAY,
# adds both processes to the caller's `pids` (which the caller kills on exit) and writes to the
# caller's folder `work`. A fixed or random display number may already be taken on a shared
# machine, or be blocked by a lock file another run left behind.
start_xserver() {
    local width=$1 height=$2
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        cat "$work/xvfb.log" >&2
        echo "the X server did not start" >&2
        return 1
    fi
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    openbox >/dev/null 2>&1 &
    pids+=($!)
    # Windows mapped before the window manager runs are not managed by it: wait until it has
    # announced itself on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "the window manager did not start" >&2
    return 1
}

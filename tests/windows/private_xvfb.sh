# Sourced by run_windows_tests.sh: starts a private
# Xvfb server and points DISPLAY at it.
#
# start_private_xvfb FOLDER LABEL: the server's log goes to FOLDER/xvfb.log;
# sets xvfb_pid (the caller ends the server by it) and exports DISPLAY.
# Returns 1, after printing the log, when the server did not come up.
start_private_xvfb() {
    local folder=$1 label=$2 display=""
    # -displayfd: the server takes the first free display number and reports
    # it once it accepts clients, so parallel runs never collide.
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        display=$(head -n 1 "$folder/display" 2>/dev/null)
        [ -n "$display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        echo "$label: Xvfb did not start; its log:" >&2
        cat "$folder/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$display"
    echo "$label: Xvfb on $DISPLAY, work folder $folder"
}

# Ends the server start_private_xvfb started, if any.
stop_private_xvfb() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    fi
}

#!/bin/bash
# scripts/install-deps.sh while another apt-get or dpkg holds a package lock:
# it waits (here TAMSEL_LOCK_WAIT=4 seconds), says which lock it waits for,
# and gives up with a message when the lock stays held.
#
# The run is kept away from the machine's own package state: APT_CONFIG
# points apt at private copies of the package lists' folder, its cache and
# dpkg's status file (whose locks this test holds); no package sources, no
# apt.conf.d (so none of its update hooks run) are read,
# and a stand-in dpkg-query reports one installed package, cmake, as missing
# so that the script goes as far as apt-get. The lock held on dpkg's side
# keeps apt-get install from ever starting dpkg.
set -u
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../../scripts/install-deps.sh"
work=$(mktemp -d /tmp/tamsel-lock.XXXXXX)
holders=()
clean_up() {
    for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap clean_up EXIT
failures=0
fail() {
    echo "  FAIL: $*"
    failures=$((failures + 1))
}

mkdir -p "$work/lists/partial" "$work/dpkg" "$work/sources.list.d" "$work/parts" "$work/cache/archives/partial" "$work/bin"
cp /var/lib/dpkg/status "$work/dpkg/status"
: >"$work/sources.list"
cat >"$work/apt.conf" <<EOF
Dir::State::Lists "$work/lists";
Dir::State::status "$work/dpkg/status";
Dir::Etc::sourcelist "$work/sources.list";
Dir::Etc::sourceparts "$work/sources.list.d";
Dir::Etc::parts "$work/parts";
Dir::Cache "$work/cache";
EOF
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
[ "$3" = cmake ] && exit 1
exec /usr/bin/dpkg-query "$@"
EOF
chmod +x "$work/bin/dpkg-query"

# hold SECONDS FILE: holds apt's kind of lock (fcntl) on FILE for SECONDS.
hold() {
    /usr/bin/python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[2], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[2] + ".held", "w").close()
time.sleep(float(sys.argv[1]))' "$1" "$2" &
    holders+=($!)
    for _ in $(seq 50); do [ -e "$2.held" ] && return; sleep 0.1; done
    fail "could not take the lock $2"
}

# Each: what, seconds the lists' lock is held, seconds dpkg's lock is held,
# the least and most seconds the script may take, words its output must hold.
cases=(
    "lists' lock held throughout | 30 | 0  | 4 | 12 | waiting up to 4 seconds for the package lists' lock|gave up after 4 seconds"
    "lists' lock let go, dpkg's held | 2 | 30 | 5 | 16 | waiting up to 4 seconds for the package lists' lock|Waiting for cache lock|more than 4 seconds"
)
echo "install-deps.sh against held package locks"
for line in "${cases[@]}"; do
    IFS='|' read -r what lists dpkg least most words <<<"$line"
    what=${what%"${what##*[! ]}"} least=${least// /} most=${most// /}
    rm -f "$work"/lists/lock* "$work"/dpkg/lock*
    [ "${lists// /}" -gt 0 ] && hold "${lists// /}" "$work/lists/lock"
    [ "${dpkg// /}" -gt 0 ] && hold "${dpkg// /}" "$work/dpkg/lock-frontend"
    started=$EPOCHREALTIME
    APT_CONFIG="$work/apt.conf" PATH="$work/bin:$PATH" TAMSEL_LOCK_WAIT=4 "$script" run >"$work/out.txt" 2>&1
    status=$?
    took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    echo "  $what: status $status after $took s"
    [ "$status" -ne 0 ] || fail "$what: status 0 while the lock was held"
    awk -v t="$took" -v a="$least" -v b="$most" 'BEGIN { exit !(t >= a && t <= b) }' ||
        fail "$what: took $took s, expected $least to $most s"
    IFS='|' read -r -a expected <<<"$words"
    for word in "${expected[@]}"; do
        tr '\r' '\n' <"$work/out.txt" | grep -qF -- "${word# }" ||
            fail "$what: the output lacks \"${word# }\": $(tr '\r' '\n' <"$work/out.txt" | tail -n 5)"
    done
    for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    holders=()
done

if [ "$failures" -gt 0 ]; then
    echo "install-deps.sh lock test: $failures failed"
    exit 1
fi
echo "install-deps.sh lock test: all passed"

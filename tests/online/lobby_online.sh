#!/bin/bash
# The game's own online steps against lobbyd: lobbytool's online run (the
# link, the login with registration, the room, a challenge of robot1 and the
# accept heard through the background poll), and matchrun's lobby match
# quit at a frame. Usage: lobby_online.sh LOBBYD LOBBYTOOL MATCHRUN DISC ADDRESS
set -u
lobbyd=$1 tool=$2 matchrun=$3 disc=$4 address=$5
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$dir"' EXIT
printf 'user1-secret\n' >"$dir/pw1"; printf 'user3-secret\n' >"$dir/pw3"
fail=0
expect() {  # expect NAME PATTERN OUTPUT
    if ! [[ $3 =~ $2 ]]; then echo "FAIL $1: wanted /$2/, got:"; echo "$3"; fail=1; fi
}
start() {
    rm -f "$dir/ready" "$dir/log"
    "$lobbyd" --address "$address" --ready-file "$dir/ready" --max-seconds 120 --log "$dir/log" --robot-seconds 0.2 &
    pid=$!
    for _ in $(seq 100); do [ -s "$dir/ready" ] && break; sleep 0.05; done
}

start
out=$("$tool" --server "http://$address" online user1 "$dir/pw1" 4 2>&1)
expect login "online: login 0" "$out"
expect accept "event kind 5 class 4 code 101" "$out"
expect logout "online: logout" "$out"

# An unknown user is registered; the match is quit at frame 500, no report.
out=$("$matchrun" --disc "$disc" --lobby-server "http://$address" --lobby-user user3 --lobby-password-file "$dir/pw3" \
      --lobby-quit-frame 500 2>&1)
expect matchlogin "LOBBYLOGIN user user3 link 0 login 0" "$out"
expect matchset "LOBBYMATCH ok match [0-9]+ room [0-9]+ opponent robot1 half 2" "$out"
expect quit "LOBBYQUIT frame 500 ok" "$out"
log=$(cat "$dir/log")
expect registered "registerPlayer user3" "$log"
expect quitlog "quitMatch user3 .*USER-QUIT" "$log"
if [[ $log =~ finishMatch ]]; then echo "FAIL noreport: a quit match was reported"; fail=1; fi
exit $fail

#!/bin/bash
# A lobby match from the menus against lobbyd's robot1: log-in, room,
# challenge, the match-start screens, the match played and reported with
# the score the match ended on, the lobby again; there another user's
# challenge (lobbytool's user2) floats over the lobby with its countdown and
# square accepts it. The password is never printed.
# A whole match: run by hand (several minutes), not among the CTest entries.
# Usage: lobby_menus_match.sh LOBBYD LOBBYTOOL GAME SCRIPT ADDRESS (SCRIPT: tests/fixtures/menus/
# online-lobby-match.menuscript; LOBBYLOG=LEVEL: the lobby client's log; DUMP=DIR: the
# frames dumped there, every 25th; KEEP=DIR: the outputs kept there)
set -u
lobbyd=$1 tool=$2 game=$3 script=$4 address=$5
dir=$(mktemp -d)
pid= gamepid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$gamepid" ] && kill $gamepid 2>/dev/null; [ -n "${KEEP:-}" ] && cp -r "$dir" "$KEEP"; rm -rf "$dir"' EXIT
printf 'user2-secret\n' >"$dir/pw2"
fail=0
expect() {  # expect NAME PATTERN OUTPUT
    if ! [[ $3 =~ $2 ]]; then echo "FAIL $1: wanted /$2/, got:"; echo "$3" | grep -v "^Sound:" | tail -40; fail=1; fi
}
"$lobbyd" --address "$address" --ready-file "$dir/ready" --max-seconds 1200 --log "$dir/log" --robot-seconds 0.2 &
pid=$!
for _ in $(seq 100); do [ -s "$dir/ready" ] && break; sleep 0.05; done
"$game" --headless --menu-script "$script" --lobby-server "http://$address" --minutes-per-half 1 --cutscenes 0 \
    --replays 0 ${LOBBYLOG:+--lobby-log "$LOBBYLOG"} ${DUMP:+--dump-frames "$DUMP" --dump-every 25} >"$dir/game" 2>&1 &
gamepid=$!
# Once the match is reported and the lobby is back, user2 challenges.
for _ in $(seq 9000); do
    [ "$(grep -ac "screen LobbyMenu" "$dir/game")" -ge 2 ] && break
    kill -0 $gamepid 2>/dev/null || break
    sleep 0.1
done
# user2 comes into the room first: a challenge while that news shows would
# be lost.
"$tool" --server "http://$address" login user2 "$dir/pw2" join FOUR NOEXTRATIME 0 2 >/dev/null 2>&1
for _ in $(seq 600); do
    grep -aq "alert: clear type 5" "$dir/game" && break
    kill -0 $gamepid 2>/dev/null || break
    sleep 0.1
done
theirs=$("$tool" --server "http://$address" login user2 "$dir/pw2" challenge user5 wait-event 4 60 2>&1)
wait $gamepid
gamepid=
out=$(cat "$dir/game")
log=$(cat "$dir/log")
expect played "online: match [0-9]+ side 0" "$out"
expect reported "online: reported match [0-9]+" "$out"
# The score lobbyd took is the one the match ended on.
score=$(sed -n 's/^Match summary: .* score \([0-9]*\)-\([0-9]*\) .*$/home \1 away \2/p' <<<"$out" | tail -1)
expect summary "^home [0-9]+ away [0-9]+$" "$score"
expect finish "lobbyd: KOBLobby.finishMatch user5 match [0-9]+ $score events" "$log"
expect alert "alert: show type 1 'user2 challenges you: square accepts \(30\)'" "$out"
expect accept "online: accept 2" "$out"
expect accepted "event class 4 code [0-9]+ sender [0-9]+ message 'challenge accepted'" "$theirs"
expect waiting "menu-script: blank [0-9]+ screen OnlineStartMatchWaitingMenu" "$out"
if [[ $out =~ secret5 ]]; then echo "FAIL secret: the password was printed"; fail=1; fi
exit $fail

#!/bin/bash
# The lobby's rooms, challenges, matches and events over loopback: lobbyd's
# world, lobbytool's steps as one player against a robot and as two players
# against each other. Usage: lobby_world.sh LOBBYD LOBBYTOOL ADDRESS
set -u
lobbyd=$1 tool=$2 address=$3
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$dir"' EXIT
printf 'user1-secret\n' >"$dir/pw1"; printf 'user2-secret\n' >"$dir/pw2"
fail=0
expect() {  # expect NAME PATTERN OUTPUT (an extended regular expression on the whole text)
    if ! [[ $3 =~ $2 ]]; then echo "FAIL $1: wanted /$2/, got:"; echo "$3"; fail=1; fi
}
start() {  # start ARGS...
    rm -f "$dir/ready" "$dir/log"
    "$lobbyd" --address "$address" --port 0 --ready-file "$dir/ready" --max-seconds 60 --log "$dir/log" "$@" &
    pid=$!
    for _ in $(seq 100); do [ -s "$dir/ready" ] && break; sleep 0.05; done
    port=$(cat "$dir/ready")
}
run() { "$tool" --server "http://$address" --port "$port" "$@" 2>&1; echo "rc=$?"; }

# One player against a robot, and a match that was never accepted.
start --robot-seconds 0.2 --gas 127.0.0.9:27960
out=$(run login user1 "$dir/pw1" join FOUR NOEXTRATIME 0 1 members challenge robot1 wait-event 4 10 create robot1 \
      start finish 2 1 create robot2 logout)
expect members "
member 101 robot1 team 77 status AVAILABLE rank 1000
member 102 robot2 team 78 status AVAILABLE rank 1000
member 1 user1 team 1 status AVAILABLE rank 1000
challenge: ok
" "$out"
expect accepted "
event class 4 code 101 sender 101 message 'challenge accepted' data 0
wait-event: ok class 4 code 101
create: ok match 1
start: ok match 1 ready 1 teams 1 77
settings \{ FOUR, NOEXTRATIME, 0 \}
team 1 'Team 1' places 11
team 77 'Carlley Town' places 11
session \{ 'Address', '127.0.0.9' \}
session \{ 'Port', '27960' \}
session \{ 'SessionName', 'match-1' \}
session \{ 'SessionPassword', '\*{8}' \}
finish: ok events 5
create: exception \{ 'VRAN::KOBLobby::ChallengeNotFound', 'No detailed message' \}
logout: ok
rc=1$" "$out"
expect finish-log "(^|
)lobbyd: KOBLobby.finishMatch user1 match 1 home 2 away 1 events 5
" "$(cat "$dir/log")"
# The profile keeps the match the lobby took; the hall of fame and the
# messenger answer over the same world.
expect profile "^login: ok user 1
profile: ok
\{ 1, 'user1', 0, 0, 0, \{ 1, 1, 1, 0, 0, 2, 1, 0, 0, \{ 2, 1 \}, \{ 0, 0 \}, 'W' \}, [^
]*
profile: exception \{ 'VRAN::KOBUserProfiles::UserNotFound', [^
]*
rc=1$" "$(run login user1 "$dir/pw1" profile 1 profile 999)"
expect profile-log "(^|
)lobbyd: KOBUserProfiles.getUserProfile user1 user 1
lobbyd: KOBUserProfiles.getUserProfile user1 UserNotFound($|
)" "$(cat "$dir/log")"
expect date "^date 17  2004 \|  17 2004 \| 12:30 \| 12:30:45
date 0  2004 \|  0 2004 \| 00:00 \| 00:00:00
rc=0$" "$("$tool" date 2004-05-17T12:30:45; "$tool" date 2004; echo "rc=$?")"
# Without a login, and without a match.
expect not-logged-in "^members: exception \{ 'VRAN::KOBLobby::NotLoggedIn', [^
]*
rc=1$" "$(run members)"
expect no-match "
start: exception \{ 'VRAN::KOBLobby::MatchNotFound', [^
]*
rc=1$" "$(run login user1 "$dir/pw1" start)"
kill $pid; wait $pid 2>/dev/null

# Two players: user2 waits for the challenge and accepts it, user1 creates
# the match with the id user2 was given, then quits; user2 hears of it.
printf 'user user1 user1-secret\nuser user2 user2-secret\nuser bot bot-secret robot team 7\nevent user2 0 0 welcome to the lobby\n' \
    >"$dir/fixtures"
start --fixtures "$dir/fixtures"
run login user2 "$dir/pw2" join SIX GOLDENGOAL 1 2 events wait-event 6 10 accept user1 wait-event 3 10 >"$dir/user2" &
second=$!
for _ in $(seq 100); do grep -q 'KOBLobby.getEvents user2' "$dir/log" 2>/dev/null && break; sleep 0.05; done
out=$(run login user1 "$dir/pw1" join SIX GOLDENGOAL 1 1 members challenge user2 wait-event 4 10 create user2 start \
      quit USER_QUIT)
wait $second
theirs=$(cat "$dir/user2")
expect user2 "^login: ok user 2
join: ok room 1
events: ok 1
event class 0 code 0 sender 0 message 'welcome to the lobby' data 0
(.*
)?event class 6 code 1 sender 1 message 'challenge' data 0
wait-event: ok class 6 code 1
accept: ok match ([0-9]+)
event class 3 code 1 sender 1 message 'USER-QUIT' data 0
wait-event: ok class 3 code 1
rc=0$" "$theirs"
match=$(sed -n 's/^accept: ok match //p' <<<"$theirs")
expect user1 "
member 3 bot team 7 status AVAILABLE rank 1000
(.*
)*event class 4 code 2 sender 2 message 'challenge accepted' data 0
wait-event: ok class 4 code 2
create: ok match $match
start: ok match $match ready 1 teams 1 2
settings \{ SIX, GOLDENGOAL, 1 \}
(.*
)*quit: ok
rc=0$" "$out"
expect quit-log "(^|
)lobbyd: KOBLobby.quitMatch user1 match $match USER-QUIT
" "$(cat "$dir/log")"
# Leaving the room declines the challenges not yet answered.
run login user2 "$dir/pw2" join TEN EXTRATIME 0 2 >/dev/null
run login user1 "$dir/pw1" join TEN EXTRATIME 0 1 challenge user2 events >/dev/null
run login user2 "$dir/pw2" leave >/dev/null
expect declined "
event class 5 code 2 sender 2 message 'challenge declined' data 0
rc=0$" "$(run login user1 "$dir/pw1" events)"
kill $pid; wait $pid 2>/dev/null
exit $fail

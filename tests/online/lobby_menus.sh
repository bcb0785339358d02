#!/bin/bash
# The online screens against lobbyd: from the main menu's Online, a log-in
# refused for its password and one that goes through, the room joined, its
# members listed and robot1 challenged; its accept opens the match-start
# screen. The password is never printed. Usage: lobby_menus.sh LOBBYD GAME ADDRESS
set -u
lobbyd=$1 game=$2 address=$3
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$dir"' EXIT
fail=0
expect() {  # expect NAME PATTERN OUTPUT
    if ! [[ $3 =~ $2 ]]; then echo "FAIL $1: wanted /$2/, got:"; echo "$3" | grep -v "^Sound:" | tail -40; fail=1; fi
}
"$lobbyd" --address "$address" --ready-file "$dir/ready" --max-seconds 120 --log "$dir/log" --robot-seconds 0.2 &
pid=$!
for _ in $(seq 100); do [ -s "$dir/ready" ] && break; sleep 0.05; done
cat >"$dir/online.menuscript" <<'SCRIPT'
wait MainMenu
choose Online
wait OnlineMenu
choose Connect
wait LoginMenu
choose Name
type user1
frames 20
choose Password
type wrongword
frames 20
choose Log in
await "online: login 3"
frames 30
accept
wait LoginMenu
choose Password
type user1-secret
frames 20
choose Log in
await "online: login 0"
wait LobbyMenu
choose Join room
await online: room
frames 30
choose robot1
await online: challenge robot1
frames 20
accept
wait OnlineStartMatchWaitingMenu 1500
end
SCRIPT
out=$("$game" --headless --menu-script "$dir/online.menuscript" --lobby-server "http://$address" 2>&1)
expect status "menu-script: blank [0-9]+ screen OnlineStartMatchWaitingMenu" "$out"
expect refused "online: login 3" "$out"
expect login "online: login 0" "$out"
expect room "online: room [0-9]+" "$out"
expect challenge "online: challenge robot1" "$out"
log=$(cat "$dir/log")
expect created "createMatch user1 ok match" "$log"
if [[ $out =~ wrongword || $out =~ user1-secret ]]; then echo "FAIL secret: a password was printed"; fail=1; fi
exit $fail

#!/bin/bash
# The login over loopback: lobbyd on its own address and a free port, and
# lobbytool's steps against it. Usage: lobby_loopback.sh LOBBYD LOBBYTOOL ADDRESS
set -u
lobbyd=$1 tool=$2 address=$3
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$dir"' EXIT
printf 'user1-secret\n' >"$dir/pw"; printf 'wrong\n' >"$dir/bad"; printf 'fresh-secret\n' >"$dir/new"
fail=0
expect() {  # expect NAME PATTERN OUTPUT (an extended regular expression on the whole text)
    if ! [[ $3 =~ $2 ]]; then echo "FAIL $1: wanted /$2/, got:"; echo "$3"; fail=1; fi
}
start() {  # start ARGS...
    rm -f "$dir/ready"
    "$lobbyd" --address "$address" --port 0 --ready-file "$dir/ready" --max-seconds 60 --log "$dir/log" "$@" &
    pid=$!
    for _ in $(seq 100); do [ -s "$dir/ready" ] && break; sleep 0.05; done
    port=$(cat "$dir/ready")
}
run() { "$tool" --server "http://$address" --port "$port" "$@" 2>&1; echo "rc=$?"; }

start
expect login "^login: ok user 1
rc=0$" "$(run login user1 "$dir/pw")"
expect password "^login: exception \{ 'VRAN::KOBLogin::PasswordError', 'No detailed message' \}
rc=1$" "$(run login user1 "$dir/bad")"
out=$(run login user9 "$dir/new" register user9 "$dir/new" login user9 "$dir/new" logout)
expect register "^login: exception \{ 'VRAN::KOBLogin::NoSuchUser'[^
]*
register: ok
login: ok user 3
logout: ok
rc=1" "$out"
out=$(run --log-level DEBUG login user1 "$dir/pw" logout)
expect debug "\[in\] Password '\*{8}'" "$out"
expect debug-session "\[out\] SessionID '\*{8}'" "$out"
secret=$("$tool" cipher "$dir/pw")
if grep -qF -e user1-secret -e "$secret" <<<"$out$(cat "$dir/log")"; then echo "FAIL the password shows"; fail=1; fi
expect log "(^|
)lobbyd: KOBLogin.loginPlayer user1 ok user 1
" "$(cat "$dir/log")"
kill $pid; wait $pid 2>/dev/null
expect no-server "^login: fault \{ 20, 'SOAP-ENV:Client', 'TCP connect failed in tcp_connect\(\)', 'No detailed message' \}
rc=1" "$(run login user1 "$dir/pw")"

# Accounts from a fixtures file, and a forced fault.
printf 'user ann ann-secret suspended\nuser bob bob-secret inactive\n' >"$dir/fixtures"
printf 'ann-secret\n' >"$dir/ann"; printf 'bob-secret\n' >"$dir/bob"
start --fixtures "$dir/fixtures" --fault registerPlayer=SystemUnavailable
out=$(run login ann "$dir/ann" login bob "$dir/bob" register carl "$dir/ann")
expect fixtures "^login: exception \{ 'VRAN::KOBLogin::AccountSuspended'[^
]*
login: exception \{ 'VRAN::KOBLogin::AccountNotActivated'[^
]*
register: exception \{ 'VRAN::KOBLogin::SystemUnavailable'[^
]*
rc=1$" "$out"
kill $pid; wait $pid 2>/dev/null

# Each broken reply is one fault line and exit 1; the valid ones log in.
for kind in truncated:-1 huge:. malformed:. wrongtype:4 deep:-1 attrs:-1 idloop:. dupid:. reset:. http404:404 slow:-1 noheader:ok soap12:ok; do
    name=${kind%%:*} code=${kind#*:}
    start --hostile "loginPlayer:$name"
    out=$(run --transfer-seconds 2 login user1 "$dir/pw")
    if [ "$code" = ok ]; then
        expect "$name" "^login: ok user 1
rc=0$" "$out"
    else
        [ "$code" = . ] && code='-?[0-9]+'
        expect "$name" "^login: fault \{ $code, [^
]*
rc=1$" "$out"
    fi
    kill $pid; wait $pid 2>/dev/null
done

"$lobbyd" --address 10.1.2.3 --port 0 2>/dev/null && { echo "FAIL lobbyd started off loopback"; fail=1; }
exit $fail

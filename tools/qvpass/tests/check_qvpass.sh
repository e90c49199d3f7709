#!/bin/sh
# Checks qvpass against the pinned site passwords: check_qvpass.sh "RUNNER" QVPASS
# RUNNER is empty for the native build, the Wine wrapper for the Windows one.
runner="$1"
exe="$2"
fail=0

expect() { # expect EXIT OUTPUT INPUT ARGS...
    want_rc="$1"; want="$2"; input="$3"; shift 3
    got=$(printf '%s\n' "$input" | $runner "$exe" "$@" 2>/dev/null | tr -d '\r')
    rc=$(printf '%s\n' "$input" | $runner "$exe" "$@" >/dev/null 2>&1; echo $?)
    if [ "$rc" != "$want_rc" ] || [ "$got" != "$want" ]; then
        echo "FAIL: qvpass $* <<< '$input': got rc=$rc '$got', want rc=$want_rc '$want'"
        fail=1
    fi
}

expect 0 AOp4zGu0Pm4jh6vh secret example.com
expect 0 AOp4zGu0Pm4jh6vh secret shop.example.com
expect 0 AOp4zGu0Pm4jh6vh secret "http://www.Example.COM/login?x=1"
expect 0 AmNcz2D4 secret --type 1 example.com
expect 0 AHR3zNHw0OmG secret --type 2 example.com
expect 0 18748150 secret --type 4 example.com
expect 0 secret secret --type 0 example.com
expect 0 vu27JVn0c0ozuuUo "correct horse battery staple" --name full mail.example.com
expect 0 uSjFHID2tDfRJm1D "$(printf 'P\344ssw\366rd')" --name any co.uk
# An address is split before it is decoded: escapes in the user information never make the
# host another site's, and a host that decodes to what no host name may hold has no password.
run() { printf 'pw\n' | $runner "$exe" "$@" 2>/dev/null | tr -d '\r'; }
attacker=$(run attacker.example)
for address in 'http://bank.example%2F@attacker.example/login' \
    'http://bank.example%23@attacker.example/login' 'http://bank.example%3F@attacker.example/login' \
    'http://bank.example%00@attacker.example/login' 'http://bank.example:1@attacker.example/'; do
    expect 0 "$attacker" pw "$address"
done
expect 0 "$(run bank.example)" pw 'http://b%61nk.example:port/'
expect 2 "" pw 'http://bank.example%2F.attacker.example/'
expect 2 "" pw 'http://bank.example%00.attacker.example/'
# Bad usage: a one-line error and exit code 2.
expect 2 "" secret --type 5 example.com
expect 2 "" secret --type -1 example.com
expect 2 "" secret --type x example.com
expect 2 "" secret --name other example.com
expect 2 "" secret
expect 2 "" secret one two
expect 2 "" "$(head -c 1024 /dev/zero | tr '\0' p)" example.com

# A shared base site name: the same password as the add-on derives (that of co.uk itself),
# and one warning line on standard error naming the name and the way out.
shared_out=$(printf 'secret\n' | $runner "$exe" shop.example.co.uk 2>/dev/null | tr -d '\r')
shared_err=$(printf 'secret\n' | $runner "$exe" shop.example.co.uk 2>&1 >/dev/null | tr -d '\r')
own_out=$(printf 'secret\n' | $runner "$exe" --name any co.uk 2>/dev/null | tr -d '\r')
plain_err=$(printf 'secret\n' | $runner "$exe" shop.example.com 2>&1 >/dev/null)
if [ -z "$shared_out" ] || [ "$shared_out" != "$own_out" ] ||
   [ "$(printf '%s\n' "$shared_err" | wc -l)" -ne 1 ] ||
   ! printf '%s' "$shared_err" | grep -q "'co.uk'.*--name full" || [ -n "$plain_err" ]; then
    echo "FAIL: shared base name: out '$shared_out' (want '$own_out'), err '$shared_err', plain err '$plain_err'"
    fail=1
fi

if [ $fail -ne 0 ]; then
    echo "qvpass: failures"
    exit 1
fi
echo "qvpass: all cases passed"

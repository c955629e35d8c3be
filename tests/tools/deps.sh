#!/usr/bin/env bash
# tools/deps.sh against stand-ins for apt-get, dpkg-query and id on PATH: a failed
# "apt-get update" is tried again with the sandbox user set to root, as root only.
#   deps.sh <source tree>
set -u
root=$1
source "$root/tests/app/check.sh"
bin="$work/bin"
mkdir -p "$bin"
# Nothing is installed; every call to apt-get is written down; a plain update fails as it
# does where the sandbox user cannot open /dev/null.
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
case "$*" in
    "update") [ -n "${UPDATE_WORKS:-}" ] && exit 0; echo "E: gpgv, gpgv2 or gpgv1 required for verification" >&2; exit 100 ;;
esac
exit 0
STUB
printf '#!/bin/sh\necho "$UID_SEEN"\n' >"$bin/id"
printf '#!/bin/sh\necho "sudo $*" >>"$CALLS"\n"$@"\n' >"$bin/sudo"
chmod +x "$bin"/*

run() {  # run uid [UPDATE_WORKS]: install_deps in a subshell, its calls in $CALLS
    export CALLS="$work/calls-$1-${2:-}" UID_SEEN=$1 UPDATE_WORKS=${2:-}
    : >"$CALLS"
    (PATH="$bin:$PATH"; source "$root/tools/deps.sh"; set -e; install_deps) >"$work/out" 2>&1
}

run 0 yes
check "root, update works: no second try" [ "$(grep -c update "$CALLS")" -eq 1 ]
check "root, update works: install follows" grep -q "apt-get install" "$CALLS"
run 0
check "root, update fails: exits 0" [ $? -eq 0 ]
check "root, update fails: tried again as root" grep -q -x "apt-get -o APT::Sandbox::User=root update" "$CALLS"
check "root, update fails: install follows" grep -q "apt-get install" "$CALLS"
run 1000
check "a user, update fails: stops" [ $? -ne 0 ]
check "a user, update fails: no second try, no install" [ "$(grep -c -e Sandbox -e install "$CALLS")" -eq 0 ]
finish

# Shared by the end-to-end scripts: a scratch folder removed on exit, counted checks and the
# test for a one-line message.
# The script ends with: finish
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # check "what" command...
    local what="$1"; shift
    if "$@"; then passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

one_line() {  # one_line text: the text is one line
    [ "$(printf '%s\n' "$1" | wc -l)" -eq 1 ]
}

finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}

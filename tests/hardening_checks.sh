#!/bin/sh
# The hardening checks of cmake/hwglance.cmake with compilers that say more
# than this one does: a warning of no concern to the flag tried leaves it in,
# the compiler's own message that it cannot take the flag leaves it out, and
# either way the checks leave nothing behind in the caller's scope
# (hardening_checks/CMakeLists.txt).
#   hardening_checks.sh CMAKE CXX ROOT COMMON_SH
set -u
cmake=$1
cxx=$2
root=$3
. "$4"

# NAME|MESSAGE|WHEN|FLAG|TAKEN: the compiler NAME writes MESSAGE on its
# standard error on each run given WHEN (every run where it is empty); FLAG
# must then be among the compile flags found (TAKEN yes) or not (no).
while IFS='|' read -r name message when flag taken; do
    mkdir "$tmp/$name" || exit 1
    cat >"$tmp/$name/c++" <<WRAPPER
#!/bin/sh
case " \$* " in
    *"$when"*) echo "$message" >&2 ;;
esac
exec "$cxx" "\$@"
WRAPPER
    chmod +x "$tmp/$name/c++"
    if ! "$cmake" -S "$root/tests/hardening_checks" -B "$tmp/$name/build" -DHWGLANCE_ROOT="$root" \
        -DCMAKE_CXX_COMPILER="$tmp/$name/c++" >"$tmp/$name/log" 2>&1; then
        fail "$name: the configure failed: $(tail -n 20 "$tmp/$name/log")"
        continue
    fi
    found=$(sed -n 's/^-- compile: //p' "$tmp/$name/log")
    leaked=$(sed -n 's/^-- leaked: //p' "$tmp/$name/log")
    changed=$(sed -n 's/^-- changed: //p' "$tmp/$name/log")
    [ -z "$leaked" ] || fail "$name: the checks leave behind $leaked"
    [ -z "$changed" ] || fail "$name: the checks change the caller's $changed"
    case $found in
        *"$flag"*) [ "$taken" = yes ] || fail "$name: $flag taken, though the compiler said it cannot ($found)" ;;
        *) [ "$taken" = no ] || fail "$name: $flag left out over a warning about something else ($found)" ;;
    esac
done <<EOF2
unrelated|cc1plus: warning: ignoring possibly conflicting option '-fopt-info-all'||-fstack-protector-strong|yes
unrelated_fortify|cc1plus: warning: ignoring possibly conflicting option '-fopt-info-all'||-D_FORTIFY_SOURCE=|yes
no_protector|cc1plus: warning: '-fstack-protector' not supported for this target| -fstack-protector-strong |-fstack-protector-strong|no
EOF2

finish "the hardening checks take a flag over an unrelated warning, leave it out over the compiler's message for it, and leak nothing"

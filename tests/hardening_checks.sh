#!/bin/sh
# The hardening checks of cmake/hwglance.cmake with compilers that say more
# than this one does: a warning of no concern to the flag tried leaves it in,
# the compiler's own message that it cannot take the flag leaves it out, and
# either way the checks leave nothing behind in the caller's scope
# (hardening_checks/CMakeLists.txt). A compiler that says it in the language
# of the user's environment (German, French) leaves the same flags out as
# one that says it in English: the checks read its messages in English.
#   hardening_checks.sh CMAKE CXX ROOT COMMON_SH SAY
# SAY is hardening_checks/say.cpp built.
set -u
cmake=$1
cxx=$2
root=$3
. "$4"
say=$5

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

# A compiler that cannot take the stack protector and says so in the
# language its environment picks, as GCC does through the C library's
# gettext. The flags found under each language are those found in English.
"$say" --catalogues "$tmp/catalogues" || fail "cannot write the compiler's catalogues"
mkdir "$tmp/speaking" || exit 1
cat >"$tmp/speaking/c++" <<WRAPPER
#!/bin/sh
case " \$* " in
    *" -fstack-protector-strong "*)
        echo "cc1plus: \$("$say" "$tmp/catalogues" "warning: ")\$("$say" "$tmp/catalogues" "'-fstack-protector' not supported for this target")" >&2 ;;
esac
exec "$cxx" "\$@"
WRAPPER
chmod +x "$tmp/speaking/c++"
# German and French locales of the test's own (LOCPATH), where this
# machine has their sources (Debian's locales). The cases where LANGUAGE
# picks the language run in one of them, not in C.UTF-8: from glibc 2.39 on
# (Debian 13) the C library ignores LANGUAGE in C.UTF-8 as it does in C,
# and a compiler speaks English there.
mkdir "$tmp/locales" || exit 1
for locale in de_DE fr_FR; do
    [ -f "/usr/share/i18n/locales/$locale" ] || continue
    localedef -i "$locale" -f UTF-8 "$tmp/locales/$locale.UTF-8" >"$tmp/localedef.log" 2>&1 ||
        fail "localedef cannot build $locale.UTF-8 from its source: $(tail -n 5 "$tmp/localedef.log")"
done
# speaking VARIABLE=VALUE... COMMAND...: COMMAND in the test's locales,
# under that environment and none of the caller's language settings.
speaking() {
    env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LC_CTYPE LOCPATH="$tmp/locales" "$@"
}
# found NAME VARIABLE=VALUE...: the compile flags the checks find with the
# speaking compiler under that environment.
found() {
    _name=$1
    shift
    speaking "$@" "$cmake" -S "$root/tests/hardening_checks" -B "$tmp/speaking/$_name" -DHWGLANCE_ROOT="$root" \
        -DCMAKE_CXX_COMPILER="$tmp/speaking/c++" >"$tmp/speaking/$_name.log" 2>&1 ||
        fail "$_name: the configure failed: $(tail -n 20 "$tmp/speaking/$_name.log")"
    sed -n 's/^-- compile: //p' "$tmp/speaking/$_name.log"
}
english=$(found english LC_ALL=C)
case $english in
    *-fstack-protector-strong*) fail "english: the stack protector taken, though the compiler said it cannot ($english)" ;;
esac
# NAME|LOCALE|SAYS|ENVIRONMENT: under ENVIRONMENT, which needs the test's
# LOCALE, the compiler's message starts with SAYS, in the language that
# ENVIRONMENT picks: LANGUAGE over LANG and over LC_ALL, LC_ALL over LANG,
# LC_MESSAGES over LANG.
while IFS='|' read -r name locale says environment; do
    if [ ! -d "$tmp/locales/$locale" ]; then
        echo "skipped: $name, as this machine has no source for the $locale locale (Debian's locales)"
        continue
    fi
    # shellcheck disable=SC2086 # the environment is words by design
    said=$(speaking $environment "$tmp/speaking/c++" -fstack-protector-strong -E -x c++ /dev/null 2>&1 >/dev/null)
    case $said in
        "cc1plus: $says"*) ;;
        *)
            fail "$name: the compiler does not say \"$says\" there ($said), so the case shows nothing"
            continue
            ;;
    esac
    # shellcheck disable=SC2086
    flags=$(found "$name" $environment)
    [ "$flags" = "$english" ] || fail "$name: the checks found \"$flags\", in English \"$english\" (the compiler said: $said)"
done <<EOF2
language_over_lang|fr_FR.UTF-8|Warnung: |LANGUAGE=de LANG=fr_FR.UTF-8
language_over_lc_all|de_DE.UTF-8|attention : |LANGUAGE=fr LC_ALL=de_DE.UTF-8
lang|de_DE.UTF-8|Warnung: |LANG=de_DE.UTF-8
lc_all|de_DE.UTF-8|Warnung: |LANG=fr_FR.UTF-8 LC_ALL=de_DE.UTF-8
lc_messages|fr_FR.UTF-8|attention : |LANG=C.UTF-8 LC_MESSAGES=fr_FR.UTF-8
EOF2

finish "the hardening checks take a flag over an unrelated warning, leave it out over the compiler's message for it" \
    "in any language, and leak nothing"

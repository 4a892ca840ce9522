#!/bin/sh
# The manual page as man shows it with no locale at all (the C locale, whose
# output has no Chinese glyphs) and in a UTF-8 locale: man and troff warn of
# nothing, and each Chinese word of the example is explained by its English
# meaning. Without glyphs the example gives that meaning in place of the word
# and nothing is left out; with them it shows the tool's own banner, byte for
# byte, and a list gives each word its meaning.
#   manual_page.sh PAGE MAIN_CPP COMMON_SH
# PAGE is the configured page of a build (dist/hwglance.1), MAIN_CPP the
# tool's source, which holds the banner.
set -u
page=$1
main_cpp=$2
. "$3"

command -v man >/dev/null || {
    echo "SKIP: no man here (Debian's man-db, which lintian brings with the test packages)"
    exit 77
}

# render NAME [VARIABLE=VALUE...]: the page in $tmp/NAME, man's standard
# error in $tmp/NAME.err, as man shows it to a pipe 80 columns wide.
render() {
    _name=$1
    shift
    env -i PATH=/usr/bin:/bin MANWIDTH=80 "$@" man --warnings -l "$page" >"$tmp/$_name" 2>"$tmp/$_name.err" ||
        fail "$_name: man ended with status $?"
    [ -s "$tmp/$_name.err" ] && fail "$_name: man or troff warned: $(cat "$tmp/$_name.err")"
    [ -s "$tmp/$_name" ] || fail "$_name: an empty page"
}

# has NAME LINE: NAME shows LINE, as a whole line once its indentation is
# taken off.
has() {
    sed 's/^ *//' "$tmp/$1" | grep -Fqx -- "$2" || fail "$1: no line \"$2\""
}

render c
# The C locale's output is ASCII: a character it has no glyph for would
# have been left out (and warned of).
LC_ALL=C grep -n '[^ -~]' "$tmp/c" >"$tmp/c.wide" && fail "c: a character that is not ASCII: $(cat "$tmp/c.wide")"
has c "<view hardware>(CPU, <memory>, <hard disk>)<small tool>"
has c "-- made in Varnello(2022<year>3<month>26<day>)"
has c "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6<cores> 12<threads>"
sed 's/^ *//' "$tmp/c" | tr '\n' ' ' | grep -Fq 'its date is 26 March 2022' ||
    fail "c: the banner's date is not given in English"

render utf8 LANG=C.UTF-8
banner=$(sed -n 's/^ *"\(.*Varnello.*\)\\n";*$/\1/p' "$main_cpp")
[ -n "$banner" ] || fail "no banner in $main_cpp"
has utf8 "$banner"
has utf8 "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6核 12线程"
# Each word beside its meaning.
while IFS='|' read -r word meaning; do
    sed 's/^ *//' "$tmp/utf8" | grep -Eq "^$word +$meaning" || fail "utf8: $word is not explained as \"$meaning\""
done <<EOF
查看硬件|view hardware
、|the Chinese list comma
内存|memory
硬盘|hard disk
小工具|small tool
年 月 日|year, month and day
核|cores
线程|threads
EOF

finish "the manual page explains every Chinese word and warns of nothing, in the C locale and in C.UTF-8"

#!/bin/sh
# The manual page reads the same whoever reads it first. man-db keeps one
# formatted copy of a page in its cat folder for every later reader at 80
# columns, whatever locale that reader has: so the page's text may not
# depend on the output device. Through a man_db.conf of its own, with a
# scratch cat folder, a reader in a UTF-8 locale and one in the C locale
# read the installed page in both orders: each gets the same text, also
# from the copy the other left, with no question mark for a character the
# locale lacks, and man and troff warn of nothing. The example shows each
# Chinese word of the banner and the processor line as its English
# meaning, and the list of words gives the Unicode characters the tool
# writes: those of the tool's own banner and processor words.
#   manual_page.sh PAGE MAIN_CPP CPU_PARSE_CPP COMMON_SH
# PAGE is the configured page of a build (dist/hwglance.1), MAIN_CPP the
# tool's source that holds the banner, CPU_PARSE_CPP the one that writes the
# processor line's words.
set -u
page=$1
main_cpp=$2
cpu_parse_cpp=$3
. "$4"

command -v man >/dev/null || {
    echo "SKIP: no man here (Debian's man-db, which lintian brings with the test packages)"
    exit 77
}

# as_shown FILE: the page's text as an ASCII terminal shows it: a UTF-8
# device's hyphen and quotation marks are ASCII's there. Each is replaced
# as its whole UTF-8 sequence, never in a bracket: the test may run in no
# locale at all, where sed takes a bracket's bytes one by one.
as_shown() {
    sed 's/‐/-/g; s/“/"/g; s/”/"/g' "$1"
}

# render NAME LOCALE: the page as `man -l` formats it in LOCALE (empty for
# none at all), 80 columns wide, in $tmp/NAME.
render() {
    env -i PATH=/usr/bin:/bin MANWIDTH=80 ${2:+LANG=$2} man --warnings -l "$page" >"$tmp/$1" 2>"$tmp/$1.err" ||
        fail "$1: man -l ended with status $?"
    [ -s "$tmp/$1.err" ] && fail "$1: man or troff warned: $(cat "$tmp/$1.err")"
    [ -s "$tmp/$1" ] || fail "$1: an empty page"
}
render c ""
render utf8 C.UTF-8
as_shown "$tmp/utf8" | cmp -s - "$tmp/c" || fail "the page's text differs between C.UTF-8 and C: $(as_shown "$tmp/utf8" | diff "$tmp/c" -)"
# The C locale's output is ASCII: a character it has no glyph for would
# have been left out (and warned of).
LC_ALL=C grep -n '[^ -~]' "$tmp/c" >"$tmp/c.wide" && fail "c: a character that is not ASCII: $(cat "$tmp/c.wide")"

# The page installed in a man tree of the test's own, whose formatted
# copies go to a cat folder of its own (cat1 must be there for man to keep
# one). read_page NAME LOCALE: the page as man shows it from that tree.
mkdir -p "$tmp/man/man1"
gzip -9nc "$page" >"$tmp/man/man1/hwglance.1.gz" || fail "gzip"
printf 'MANDB_MAP\t%s\t%s\n' "$tmp/man" "$tmp/cat" >"$tmp/man_db.conf"
read_page() {
    env -i PATH=/usr/bin:/bin MANWIDTH=80 MANPAGER=cat ${2:+LANG=$2} \
        man --warnings -C "$tmp/man_db.conf" -M "$tmp/man" 1 hwglance >"$tmp/$1" 2>"$tmp/$1.err" ||
        fail "$1: man ended with status $?"
    [ -s "$tmp/$1.err" ] && fail "$1: man or troff warned: $(cat "$tmp/$1.err")"
    as_shown "$tmp/$1" | cmp -s - "$tmp/c" || fail "$1: not the page's text: $(as_shown "$tmp/$1" | diff "$tmp/c" -)"
}
# in_order FIRST_LOCALE SECOND_LOCALE: the two readers, one after the
# other, over an empty cat folder; the first leaves its copy for the second.
in_order() {
    rm -rf "$tmp/cat"
    mkdir -p "$tmp/cat/cat1"
    chmod -R 777 "$tmp/cat"
    read_page "first-${1:-C}" "$1"
    [ -s "$tmp/cat/cat1/hwglance.1.gz" ] || fail "the reader in ${1:-C} left no formatted copy: the test proves nothing"
    read_page "then-${2:-C}" "$2"
}
chmod 755 "$tmp"
in_order C.UTF-8 ""
in_order "" C.UTF-8

# has LINE: the page shows LINE, as a whole line once its indentation is
# taken off.
has() {
    sed 's/^ *//' "$tmp/c" | grep -Fqx -- "$1" || fail "no line \"$1\""
}
has "<view hardware>(CPU, <memory>, <hard disk>)<small tool>"
has "-- made in Varnello(2022<year>3<month>26<day>)"
has "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6<cores> 12<threads>"
# prose TEXT: the page's running text holds TEXT, its lines joined, a word
# that groff hyphenated at a line's end whole again, and the spaces that
# justify a line squeezed: where groff breaks and pads the lines does not
# matter.
prose() {
    sed 's/^ *//' "$tmp/c" | sed -e :a -e '/[[:alpha:]]-$/{' -e N -e 's/-\n//' -e ba -e '}' |
        tr '\n' ' ' | tr -s ' ' | grep -Fq -- "$1"
}
prose 'The banner is Chinese for "a small tool to view the hardware (CPU, memory, hard disk)", its items separated by the Chinese list comma,' ||
    fail "the banner's meaning is not given in English"
prose 'its date is 26 March 2022, the year, the month and the day each followed by the Chinese word for it.' ||
    fail "the banner's date is not given in English"

# Each word with its characters, and among them every character the tool
# writes outside ASCII.
banner=$(sed -n 's/^ *"\(.*Varnello.*\)\\n";*$/\1/p' "$main_cpp")
[ -n "$banner" ] || fail "no banner in $main_cpp"
words=$(sed -n 's/^ *cpu += "\([^"]*\)";$/\1/p' "$cpu_parse_cpp" | LC_ALL=C grep '[^ -~]' | tr -d ' ' | tr '\n' ' ')
[ "$words" = "核 线程 " ] || fail "the processor line's words in $cpu_parse_cpp are not 核 and 线程: $words"
# code_points TEXT: U+XXXX for each character of TEXT beyond ASCII.
code_points() {
    printf '%s' "$1" | perl -CS -ne 'print join(" ", map { sprintf "U+%04X", ord } grep { ord > 127 } split //), "\n"'
}
for point in $(code_points "$banner 核 线程"); do
    grep -q "$point" "$tmp/c" || fail "the tool writes $point, which the page's list of words does not give"
done
while IFS='|' read -r word characters; do
    sed 's/^ *//' "$tmp/c" | grep -Eq "^$word +$(code_points "$characters" | sed 's/+/[+]/g')\$" ||
        fail "$word is not given as the characters $(code_points "$characters")"
done <<EOF
<view hardware>|查看硬件
the list comma|、
<memory>|内存
<hard disk>|硬盘
<small tool>|小工具
<year>|年
<month>|月
<day>|日
<cores>|核
<threads>|线程
EOF

finish "the manual page reads the same in C.UTF-8 and C, in either order through man-db's cat folder," \
    "and gives every Chinese word the tool writes"

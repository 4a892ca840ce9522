#!/bin/sh
# Whether two builds of a package (.deb or .zip) are the same byte for byte.
# Where they are not, says what differs, on standard output: the first
# differing byte, then the two archives' member listings (order, modes,
# owners, times and sizes, of the .deb's ar members and of the tar archives
# inside them), and the checksum of each member's contents, side by side;
# then diffoscope's report, where diffoscope is installed.
#   same_package.sh FIRST SECOND
# Status 0 when they are the same, 1 when they differ, 2 when either cannot
# be read.
set -u
first=$1
second=$2
for file in "$first" "$second"; do
    [ -f "$file" ] || { echo "same_package.sh: no file $file" >&2; exit 2; }
done
cmp -s "$first" "$second" && exit 0
absolute() {
    case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$(pwd)" "$1" ;;
    esac
}
first=$(absolute "$first")
second=$(absolute "$second")

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
export LC_ALL=C TZ=UTC

# The listing of ARCHIVE, written into folder DIR's listing file; its
# members are unpacked into DIR/members.
describe() {
    _archive=$1
    _dir=$2
    mkdir -p "$_dir/members"
    {
        echo "members, in order:"
        cmake -E tar tvf "$_archive" 2>&1
        case $_archive in
        *.deb)
            (cd "$_dir/members" && cmake -E tar xf "$_archive") || echo "(could not unpack)"
            for _member in "$_dir"/members/*.tar*; do
                [ -f "$_member" ] || continue
                echo "$(basename "$_member"): its compressed header: $(head -c 10 "$_member" | od -An -tx1)"
                echo "$(basename "$_member"), in order:"
                tar -tvf "$_member" --full-time --numeric-owner 2>&1
                mkdir -p "$_member.d" && tar -xf "$_member" -C "$_member.d" 2>/dev/null
            done
            ;;
        *)
            (cd "$_dir/members" && cmake -E tar xf "$_archive") || echo "(could not unpack)"
            ;;
        esac
        echo "contents:"
        (cd "$_dir/members" && find . -type f -exec sha256sum {} + | sort -k 2)
    } >"$_dir/listing"
}

echo "$first and $second differ: $(cmp "$first" "$second" 2>&1 | sed 's/^[^:]*: //')"
describe "$first" "$work/first"
describe "$second" "$work/second"
if diff -u "$work/first/listing" "$work/second/listing" >"$work/listing.diff"; then
    echo "their members are listed alike: the difference is inside a member's bytes"
else
    echo "their listings, first and second:"
    sed '1,2d' "$work/listing.diff"
fi
if command -v diffoscope >/dev/null; then
    echo "diffoscope's report (the first 200 lines):"
    timeout 300 diffoscope --no-progress --text - "$first" "$second" 2>&1 | head -n 200
fi
exit 1

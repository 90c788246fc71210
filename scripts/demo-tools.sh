#!/bin/sh
# Runs extractor and tamsel on a small image archive built in a temporary directory.
# Usage: scripts/demo-tools.sh <build directory>
set -eu
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== Build an image archive: platform 1.0, system types web 3 and db 2, three files"
printf '#!/bin/sh\necho "hello from the stack"\n' > app.sh
python3 "$root/scripts/make_image.py" demo.img \
  --platform 1.0 --system web=3 --system db=2 \
  --file bin/app=app.sh --data etc/app.conf="port=8080" --data README="A demonstration stack."
echo "demo.img: $(wc -c < demo.img) bytes"

echo "== extractor list demo.img: every file with its size, in path order"
"$build/extractor" list demo.img

echo "== extractor read etc/app.conf demo.img: one file's bytes on standard output"
"$build/extractor" read etc/app.conf demo.img
echo

echo "== extractor extract out demo.img: every file below out/"
"$build/extractor" extract out demo.img
find out -type f | sort
echo "out/bin/app says: $(sh out/bin/app)"

echo "== extractor version versions.bin demo.img: the archive's version record on its own"
"$build/extractor" version versions.bin demo.img
echo "versions.bin: $(wc -c < versions.bin) bytes"

echo "== tamsel versions.bin stables.json resolved.json: the stable version of each system type"
cat > stables.json <<'JSON'
{"system types": {
  "web": {"majors": {"2": {"stable": "9"}, "3": {"stable": "14"}}},
  "db": {"majors": {"2": {"stable": "7"}}},
  "cache": {"majors": {"1": {"stable": "3"}}}}}
JSON
echo "stables.json:"
cat stables.json
"$build/tamsel" versions.bin stables.json resolved.json
echo "resolved.json:"
cat resolved.json
echo

#!/usr/bin/env bash
# The guest's web requests end to end: WEBGET.COM on the guest kit's C: asks for a page
# through the bridge device, on the 8088 and then on the 80386 engine; the session's
# web-service bridge runs the real service, which fetches from a server on 127.0.0.1
# (in this test's engine folder, roamer-service.mjs is a stand-in that runs the real one
# with that server's port allowed), and the guest prints the page's first bytes.
# Usage: session_run_web.sh SESSION_RUN KIT_DIR ENGINE_DIR NODE WEBGET_BIN EMULATOR...
set -u
session_run=$1
kit=$2
engine=$3
node=$4
webget=$5
shift 5
. "$(dirname "$0")/../support/guest_kit.sh"
require_guest_kit "$kit"

mkdir -p "$work/app"
cp -r "$kit" "$work/app/assets"
engine=$(cd "$engine" && pwd)
mkdir "$work/app/engine"
for entry in "$engine"/*; do ln -s "$entry" "$work/app/engine/"; done
rm "$work/app/engine/roamer-service.mjs"
ln -s "$engine/roamer-service.mjs" "$work/app/engine/roamer-service-shipped.mjs"
MTOOLS_SKIP_CHECK=1 mcopy -i "$work/app/assets/dos/system20.img@@32256" "$webget" ::WEBGET.COM ||
  { echo "FAIL: WEBGET.COM could not be put on C:"; exit 1; }

# The page server: answers "Hello" and the path with dashes, on 127.0.0.1 only.
"$node" -e '
const http = require("http"), fs = require("fs");
let requests = 0;
const server = http.createServer((request, response) => {
  fs.writeFileSync(process.argv[1], String(++requests));
  response.setHeader("Content-Type", "text/plain");
  response.end("Hello" + request.url.replace(/\//g, "-"));
});
server.listen(0, "127.0.0.1", () => fs.writeFileSync(process.argv[2], String(server.address().port)));
' "$work/requests" "$work/port" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "FAIL: the page server did not start"; exit 1; }
port=$(cat "$work/port")
printf "import { runService } from './roamer-service-shipped.mjs';\nawait runService({ testPort: %s });\n" "$port" \
  >"$work/app/engine/roamer-service.mjs"
url="http://127.0.0.1:$port"
# What WEBGET prints for the page at /NAME: the header, the title (the host) and the line.
first_bytes() { echo "RM1|.||127.0.0.1:$port|Hello-$1|"; }

"$@" "$session_run" "Z:$work/app/assets" "Z:$work/data" --timeout 240 \
  --wait 'C:\>' --type "WEBGET $url/on-8088{Enter}" --wait "$(first_bytes on-8088)" \
  --cpu 80386 --wait 'C:\>' --type "WEBGET $url/on-80386{Enter}" --wait "$(first_bytes on-80386)" \
  >"$work/out.raw" 2>&1
code=$?
tr -d '\r' <"$work/out.raw" | grep -v '^ *$'
[ "$code" -eq 0 ] || { echo "FAIL: session-run exited $code"; exit 1; }
[ "$(cat "$work/requests" 2>/dev/null)" = 2 ] || { echo "FAIL: the server saw $(cat "$work/requests" 2>/dev/null) requests, not 2"; exit 1; }
echo "PASS"

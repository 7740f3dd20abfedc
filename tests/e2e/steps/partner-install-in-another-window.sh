#!/bin/sh
# As browser-in-another-window.sh, but the app is installed through the stand-in partner's page,
# which sends the server a signed postback; nothing on the device changes. While away the client
# asks the server for its confirmed apps, and the focus goes back once it has logged the new
# one. HILO_OPENED, HILO_OUT: as there; HILO_SERVER: the server; HILO_STORE, when set: the
# client's store, whose player the partner attributes the install to (unset: the postback never
# comes).
echo "$1" >> "$HILO_OPENED"
passed=$(grep -c 'time outside passed' "$HILO_OUT")
xdotool windowfocus --sync "$(xdotool search --name '^xmessage$' | head -n 1)"
while [ "$(grep -c 'time outside passed' "$HILO_OUT")" -le "$passed" ]; do sleep 0.005; done
if [ -n "$HILO_STORE" ]; then
  player=$(sqlite3 "$HILO_STORE" "SELECT value FROM store WHERE key = 'SavePlayfabId'")
  curl -s -o /dev/null -w '%{http_code}\n' -d "user_id=$player" \
    "$HILO_SERVER/partners/apps/com.partner.game/install" >> "$HILO_OPENED.install"
  # Bounded, so a client that never logs it leaves no script behind (its step fails first).
  n=0
  while ! grep -q 'confirmed partner apps: com.partner.game' "$HILO_OUT" && [ $n -lt 15000 ]; do
    sleep 0.01
    n=$((n + 1))
  done
fi
xdotool windowfocus --sync "$(xdotool search --name '^HiLo$' | head -n 1)"

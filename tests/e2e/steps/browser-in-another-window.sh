#!/bin/sh
# The page hilo opens (xdg-open's stand-in, on the PATH or as --opener): the focus moves to the
# other X window, and once the client has logged that the script's time outside has passed the
# focus goes back to it. HILO_OPENED: the file the opened addresses go to; HILO_OUT: the client's
# output; HILO_INSTALL, when set: a settings file copied over HILO_SETTINGS while away (an app
# installed meanwhile).
echo "$1" >> "$HILO_OPENED"
passed=$(grep -c 'time outside passed' "$HILO_OUT")
xdotool windowfocus --sync "$(xdotool search --name '^xmessage$' | head -n 1)"
while [ "$(grep -c 'time outside passed' "$HILO_OUT")" -le "$passed" ]; do sleep 0.005; done
if [ -n "$HILO_INSTALL" ]; then cp "$HILO_INSTALL" "$HILO_SETTINGS"; fi
xdotool windowfocus --sync "$(xdotool search --name '^HiLo$' | head -n 1)"

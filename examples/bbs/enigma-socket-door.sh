#!/bin/sh
# ENiGMA½ io: socket door: $1 is {srvPort}, $2 is {dropFileDir}.
# ENiGMA½ expands its variables in args only, replaces the environment
# with env:, and discards standard error in socket mode: the wrapper
# sets the line and keeps standard error in a file. ENiGMA½ gives no
# keyboard on standard input, so the local screen is headless.
cd /srv/wirekin || exit 1
VESTRA_COM1="connect:127.0.0.1:$1,raw"
WIREKIN_CONSOLE=none
export VESTRA_COM1 WIREKIN_CONSOLE
exec /usr/local/bin/speedprobe "/P$2" 2>>/var/log/bbs/wirekin.err

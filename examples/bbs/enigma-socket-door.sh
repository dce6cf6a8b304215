#!/bin/sh
# ENiGMA½ io: socket door: $1 is {srvPort}, $2 is {dropFileDir}.
# ENiGMA½ expands its variables in args only, replaces the environment
# with env:, and discards standard error in socket mode: the wrapper
# sets the line and keeps standard error in a file.
cd /srv/wirekin || exit 1
VESTRA_COM1="connect:127.0.0.1:$1,raw"
export VESTRA_COM1
exec /usr/local/bin/speedprobe "/P$2" 2>>/var/log/bbs/wirekin.err

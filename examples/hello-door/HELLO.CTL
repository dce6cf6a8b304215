; hello-door's control file: a local login at the keyboard. A BBS node says
; which drop file it writes instead (BBSTYPE DOORSYS, DOOR32, ...).
SYSOPFIRST Orvan
SYSOPLAST Kestle
BBSNAME The Lantern Yard BBS
BBSTYPE LOCAL
STATUS ON

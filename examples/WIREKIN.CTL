; WIREKIN.CTL - door kit control file of the demo game directory.
;
; Lines starting with ";" (or with " ;") are comments. Keywords and word
; values may be written in either case.

; The sysop and the board, as callers and the local login see them.
SYSOPFIRST Orvan
SYSOPLAST Kestle
BBSNAME The Lantern Yard BBS

; Which drop file the BBS leaves for the door. LOCAL reads none and asks at
; the local keyboard who is playing (Enter alone plays as the sysop). A BBS
; node would say DOORSYS, QUICK, RBBS, DORINFO1, WWIV, PHOENIX, PCB12,
; PCB14, PCB15, SPITFIRE, 2AM or TRIBBS here instead.
BBSTYPE LOCAL

; Serial port of the caller when a BBS runs the door (not used locally).
; On Linux the port's line comes from VESTRA_COM1 (see the docs).
COMPORT 1
;LOCKBAUD 38400
;FOSSIL
;PORT1 3F8 4

; Status line on row 25 while the door waits for keys, in grey on blue.
STATUS ON
STATFORE 7
STATBACK 1

; Longest session in minutes, whatever the drop file grants.
MAXTIME 120

; Local screen in colour (MONO leaves its colours alone).
COLOR

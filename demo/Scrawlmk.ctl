; Scrawlmark control file: every setting the door knows, each explained.
; A line whose first or second character is a semicolon is a comment; the
; settings that would change how the demo behaves stand commented out.
; Keys and word values may be written in any case; names keep their case.
; Lines may end in CR LF or, as a Linux editor saves them, in LF alone.
;
; The sysop's name, the default user of a local log-on.
SYSOPFIRST Orlan
SYSOPLAST Vesker
;
; The BBS's name, shown on the exit screen.
BBSNAME The Lamplight Den BBS
;
; Which drop file the BBS writes for the caller:
;   LOCAL (no drop file: ask for a name at the keyboard), DOORSYS or WC30
;   (DOOR.SYS), QUICK or RBBS (DORINFOn.DEF), PCB12, PCB14, PCB15
;   (PCBOARD.SYS), PHOENIX (INFO.BBS), CALLINFO (CALLINFO.BBS), WWIV
;   (CHAIN.TXT), SPITFIRE (SFDOORS.DAT), 2AM (JUMPER.DAT), TRIBBS (TRIBBS.SYS),
;   DOOR32 (DOOR32.SYS, as today's BBS software writes it for native doors:
;   the caller on standard input and output, or on a socket the BBS hands on).
BBSTYPE LOCAL
;
; The sysop's status line on row 25 (and the time limit): ON or OFF.
STATUS ON
; Its colours: foreground 0-15 and background 0-7, as on the PC.
STATFORE 7
STATBACK 1
;
; Most minutes a caller may spend in the door.
MAXTIME 60
;
; Minutes without a key before the door ends (a warning comes a minute
; before); 0 never.
;INACTIVITY 10
;
; The local screen: COLOR, or MONO to leave its colours alone.
COLOR
;MONO
;
; DORINFOn.DEF graphics codes count one higher (RBBS-style files).
;COLOR1
;
; The caller's character set: CP437 as classic BBS terminals show it, UTF8
; for today's terminals (the frames and letters are sent as UTF-8), or AUTO
; to ask each caller's terminal at start-up. SCRAWLMARK_CHARSET in the
; environment, set by the BBS for one call, wins over this line.
CHARSET CP437
;CHARSET UTF8
;CHARSET AUTO
;
; Callers may write accented Latin letters (French, German, Spanish,
; Nordic ...) on the wall; without this line every character beyond
; ASCII is saved as ".".
;LETTERS
;
; Every reason the door gives for stopping (ERROR: lines, run-time errors,
; hang-ups, the time limit ...) also goes to standard error; this file gets
; the same lines with the date and time. The rest of the line is the name.
;ERRORLOG /home/bbs/logs/scrawlmark.log
;
; The serial port, when the drop file does not give it (1-4 for COM1-COM4).
;COMPORT 1
; A fixed port speed instead of the caller's (0 = the caller's speed).
LOCKBAUD 0
; Port base address (hexadecimal) and IRQ line of COM1 to COM4.
PORT1 3F8 4
PORT2 2F8 3
PORT3 3E8 4
PORT4 2E8 3
;
; Use the FOSSIL driver instead of the built-in serial driver; XFOSSIL uses
; it as the BBS left it (no initialisation, no speed change, no close).
;FOSSIL
;XFOSSIL
;
; Pause code text.
PAUSECODE @PAUSE@
;
; A live copy of the wall: after every save and every --wall-remove the door
; writes the wall in a format (html, ansi, ansi-utf8, text or json) to the
; path (the rest of the line, relative to this directory or absolute),
; replacing the file in one step. One line per copy; any number of lines.
;EXPORT html /var/www/html/wall.html
;
; One wall across BBSes: the wall's lines travel as echomail through the
; BBS's own tosser and mailer, the door being a point of the BBS's node
; (see "One wall across BBSes" in the sysop's guide). Without ECHOAREA none
; of this is used.
;   ECHOAREA      the echo area's tag, as the tosser knows it
;   ECHOADDRESS   the door's own address, zone:net/node.point
;   ECHOUPLINK    the node the door sends to (default: the point's own node)
;   ECHOPASSWORD  the packet password of the door's link (8 characters at most)
;   ECHOINBOUND   the directory the tosser takes packets from
;   ECHOOUTBOUND  the outbound directory of the door's zone, where the tosser
;                 leaves the door's mail (in the .pnt directory of its node)
;   ECHOORIGIN    the text of the origin line (default: BBSNAME)
;   ECHOLIMIT     lines a day from one system that reach the wall (default 20)
;ECHOAREA SCRAWL_WALL
;ECHOADDRESS 21:1/100.1
;ECHOUPLINK 21:1/100
;ECHOPASSWORD WALLPASS
;ECHOINBOUND /var/spool/ftn/inbound
;ECHOOUTBOUND /var/spool/ftn/outbound
;ECHOORIGIN The Lamplight Den BBS, on the wall
;ECHOLIMIT 20

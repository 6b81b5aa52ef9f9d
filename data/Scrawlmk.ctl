; Scrawlmark control file, made by scrawlmark --init.
;
; One setting per line: a key, then its value, separated by spaces (a tab is
; part of a word). Keys and word values may be written in any case; the text
; keys (names, PAUSECODE, EXPORT's path) take the rest of the line as written.
; A line whose first or second character is a semicolon is a comment. When a
; key appears twice the later line wins (EXPORT lines add up instead).
; Lines end in CR LF: keep DOS line ends when you edit this file on Linux
; (sed keeps them; unix2dos mends a file saved with Unix line ends).
;
; The settings below that are in force are the door's defaults; those that
; would change what the door does stand commented out. Remove the semicolon
; to use one.
;
; Which BBS starts the door, and so which drop file it reads (from the /P
; directory, or the door directory without /P):
;   LOCAL     no drop file: ask for a name at the local keyboard
;   DOORSYS   DOOR.SYS (WC30 is the same)
;   DOOR32    DOOR32.SYS, as today's BBS software writes it for native doors
;   QUICK     DORINFOn.DEF, graphics codes counted one higher
;   RBBS      DORINFOn.DEF (n is the node number, /N)
;   PCB12     PCBOARD.SYS, the older layout; PCB14 the newer; PCB15 the
;             newer with its RIP flag
;   WWIV      CHAIN.TXT
;   PHOENIX   INFO.BBS
;   CALLINFO  CALLINFO.BBS
;   SPITFIRE  SFDOORS.DAT
;   2AM       JUMPER.DAT
;   TRIBBS    TRIBBS.SYS
BBSTYPE LOCAL
;
; The sysop's names (at most 30 characters each): the default user of a
; local log-on, and shown on the closing screen.
SYSOPFIRST ORLAN
SYSOPLAST VESKER
;
; The BBS's name (at most 70 characters): the closing screen and the title
; of the wall's web page. Some drop files (CHAIN.TXT) give it as well.
BBSNAME The Lamplight Den BBS
;
; The most minutes a caller may spend in the door, whatever the drop file
; gives.
MAXTIME 999
;
; Minutes without a key before the door ends the call (the caller is warned
; a minute before); 0 never ends it.
INACTIVITY 0
;
; The caller's character set: CP437 as the PC sends it, or UTF8 for today's
; terminals (most Linux and macOS terminals, modern telnet and SSH clients).
CHARSET CP437
;CHARSET UTF8
; AUTO asks the caller's terminal at the start of each call whether it shows
; UTF-8 (a terminal that does not answer gets CP437).
;CHARSET AUTO
;
; Callers may write accented Latin letters (French, German, Spanish, Nordic
; ...) on the wall; without this line every character beyond ASCII is saved
; as ".".
;LETTERS
;
; Every reason the door gives for stopping (ERROR: lines, run-time errors,
; hang-ups, the time limit, a failed export ...) also goes to standard error;
; this file gets the same lines with the date and time. The rest of the line
; is the file's name.
;ERRORLOG /home/bbs/logs/scrawlmark.log
;
; The sysop's status line on row 25, and the time-limit check: ON or OFF.
STATUS ON
; Its colours: foreground 0-31 and background 0-7, as on the PC.
STATFORE 7
STATBACK 1
;
; The local monitor: COLOR, or MONO to leave its colours alone.
COLOR
;MONO
;
; DORINFOn.DEF graphics codes count one higher (RBBS-style files; QUICK sets
; it by itself).
;COLOR1
;
; The serial port (1-4 for COM1-COM4) when neither the drop file nor /C
; gives it.
;COMPORT 1
; A fixed port speed for a modem whose port speed is locked (0 uses the
; caller's speed from the drop file). A LOCKBAUD line here wins over /B on
; the command line.
;LOCKBAUD 38400
; Port base address (bare hexadecimal digits) and IRQ line of COM1 to COM4,
; for the built-in serial driver.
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
; The pause code.
PAUSECODE @PAUSE@
;
; A live copy of the wall: after every save and every --wall-remove the door
; writes the wall in a format (html, ansi, ansi-utf8, text or json) to the
; path (the rest of the line, relative to this directory or absolute),
; replacing the file in one step. One line per copy; any number of lines.
;EXPORT html /var/www/html/wall.html
;EXPORT ansi wall.ans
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

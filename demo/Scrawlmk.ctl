; Scrawlmark control file.
; A line whose first or second character is a semicolon is a comment.
; Keys and word values may be written in any case; names keep their case.
; Lines end in CR LF (a file saved with Unix line ends reads as one line:
; convert it with unix2dos or save it in DOS format).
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
;   (CHAIN.TXT), SPITFIRE (SFDOORS.DAT), 2AM (JUMPER.DAT), TRIBBS (TRIBBS.SYS).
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
; The local screen: COLOR, or MONO to leave its colours alone.
COLOR
;
; DORINFOn.DEF graphics codes count one higher (RBBS-style files).
;COLOR1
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

#!/bin/sh
# The sample system's door.  It runs on the caller's line (its standard
# input and output are the caller's terminal), reads the caller's name and
# time from DOOR.SYS in the directory given as its argument, greets him and
# waits for one key.
dir=${1:-.}
line() { sed -n "$1p" "$dir/DOOR.SYS" 2>/dev/null | tr -d '\r'; }
name=$(line 10)
mins=$(line 19)
printf '\r\n\r\n  Hello, %s!  This is the Greeter, the door of the sample system.\r\n' "${name:-caller}"
printf '  You have %s minutes left this call.\r\n\r\n' "${mins:-some}"
printf '  Press any key to go back to the BBS... '
dd bs=1 count=1 >/dev/null 2>&1
printf '\r\n'
exit 0

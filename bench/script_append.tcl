# A string built by 100,000 appends, as bench/script.cpp's append program: 100
# strings of 1,000 characters (the script's data area holds 20,000 bytes), each
# built one append at a time.  Prints the characters appended in all; with an
# argument N, the microseconds of one run (mean of N).
proc build {} {
    set total 0
    for {set round 0} {$round < 100} {incr round} {
        set s ""
        for {set i 0} {$i < 1000} {incr i} {
            append s "x"
        }
        set n [string length $s]
        set total [expr {$total + $n}]
    }
    return $total
}
if {$argc > 0} {
    puts [lindex [time {build} [lindex $argv 0]] 0]
} else {
    puts [build]
}

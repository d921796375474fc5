# The script benchmark's loop-heavy program in Tcl: primes below 10,000 by
# trial division with nested loops.  Prints the microseconds of one run
# (the mean of `runs`, given as the first argument).
proc primes {} {
    set count 0
    for {set n 2} {$n < 10000} {incr n} {
        set isp 1
        for {set d 2} {$d * $d <= $n} {incr d} {
            if {$n % $d == 0} {
                set isp 0
                break
            }
        }
        set count [expr {$count + $isp}]
    }
    return $count
}
set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]
if {[primes] != 1229} { error "wrong count" }
puts [lindex [time {primes} $runs] 0]

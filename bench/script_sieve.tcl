# The sieve of Eratosthenes to 10,000, twenty times, as bench/script.cpp's
# sieve program.  Prints the primes found; with an argument N, the
# microseconds of one run (mean of N).
proc sieve {} {
    for {set round 0} {$round < 20} {incr round} {
        set flags [lrepeat 10001 0]
        for {set i 2} {$i <= 10000} {incr i} {
            lset flags $i 1
        }
        set count 0
        for {set i 2} {$i <= 10000} {incr i} {
            if {[lindex $flags $i]} {
                incr count
                for {set j [expr {$i * $i}]} {$j <= 10000} {incr j $i} {
                    lset flags $j 0
                }
            }
        }
    }
    return $count
}
if {$argc > 0} {
    puts [lindex [time {sieve} [lindex $argv 0]] 0]
} else {
    puts [sieve]
}

# Primes below 10,000 by trial division with nested loops, as
# bench/script.cpp's primes program.  Prints the count; with an argument N,
# the microseconds of one run (mean of N).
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
if {$argc > 0} {
    puts [lindex [time {primes} [lindex $argv 0]] 0]
} else {
    puts [primes]
}

# Recursive fib(20), as bench/script.cpp's fib program.  Prints the result;
# with an argument N, the microseconds of one run (mean of N).
proc fib {n} {
    if {$n < 2} {
        return $n
    }
    return [expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]}]
}
if {$argc > 0} {
    puts [lindex [time {fib 20} [lindex $argv 0]] 0]
} else {
    puts [fib 20]
}

# The script benchmark's call-heavy program in Tcl: recursive fib(20).
# Prints the microseconds of one run (the mean of `runs`, the first argument).
proc fib {n} {
    if {$n < 2} {
        return $n
    }
    return [expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]}]
}
set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]
if {[fib 20] != 6765} { error "wrong value" }
puts [lindex [time {fib 20} $runs] 0]

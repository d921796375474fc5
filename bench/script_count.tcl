# A counting loop of 1,000,000, as bench/script.cpp's count program.
# Prints the result; with an argument N, the microseconds of one run (mean of N).
proc count {} {
    for {set i 0} {$i < 1000000} {incr i} {
    }
    return $i
}
if {$argc > 0} {
    puts [lindex [time {count} [lindex $argv 0]] 0]
} else {
    puts [count]
}

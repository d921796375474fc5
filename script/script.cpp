// Script interpreter.

// Test support library for the GoogleTest programs.

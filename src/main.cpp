/*
 * Process entry point; host_main runs the program and never returns.
 */
#include "src/lib.h"

int main() { nimbrel::host_main(); }

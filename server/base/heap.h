// heap: process-wide memory settings for the programs that hold many hands.
//
// Hands are many small allocations, and the whole database is held in memory: on machines
// whose page faults are slow (virtual machines) first-touch faults of 4 KiB pages cost more
// than parsing the text. The C library can back its heap with transparent huge pages, but
// only when told so by GLIBC_TUNABLES before the process starts.
//
// Threading: call once, first thing in main, before any thread starts.
#pragma once

namespace feltwise {

// Re-executes the running program with GLIBC_TUNABLES extended by "glibc.malloc.hugetlb=1"
// unless it is set already, FELTWISE_NO_HUGEPAGES is set, or the process runs under a memory
// tool (valgrind, heaptrack). Returns normally when nothing is to be done or exec fails.
// `argv` is main's argument vector.
void use_huge_page_heap(char** argv);

}  // namespace feltwise

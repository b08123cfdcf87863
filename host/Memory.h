#pragma once

// The process's heap. glibc gives each thread that allocates while another does an arena of its
// own, and keeps in it what was freed there: after a large catalogue update, the worker pools'
// arenas together hold several times what the catalogue needs, and each update adds to it.
namespace host {

// Bounds the allocator's arenas for the whole process (two: the catalogue's parallel work keeps
// its speed, the memory freed by one update is found again by the next). Call it first thing,
// before any thread starts.
void boundAllocatorArenas();

// Gives the free memory that the allocator keeps back to the system, on a pool thread; returns
// at once. For the end of a large piece of work, such as the reload after an update.
void releaseFreedMemory();

} // namespace host

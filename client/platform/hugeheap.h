#pragma once

// The program's heap in huge pages where the system offers them (transparent huge pages,
// "madvise" mode). A fresh 4 KiB page costs a fault at its first touch, some ten
// microseconds in a virtual machine, and the first window alone touches two megabytes of
// pixels in its window buffer: five hundred faults, against one for a huge page.

namespace hugeheap {

// Once, first thing in main, before any other thread: the heap grows here by `reserve`
// bytes advised for huge pages, which what is allocated next fills first, and blocks of
// up to `largest` bytes (window buffers, pictures) come from the heap rather than from
// mappings of their own. Physical memory is still taken only as it is touched, a huge
// page at a time. Does nothing where this is not glibc's allocator on Linux.
void reserve(unsigned long reserve = 32ul << 20, unsigned long largest = 16ul << 20);

} // namespace hugeheap

#pragma once

// Asks the processor to bring the memory at `address` into its caches ahead of a read. Only a
// hint: where the compiler offers no way to give it (MSVC has none by this name), nothing is
// done and the read waits as it would have.
inline void prefetchForRead(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
}

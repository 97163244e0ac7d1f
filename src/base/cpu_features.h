#pragma once

// The vector searches a build can use. SSE2 is part of x86-64: GCC and Clang
// say so with __SSE2__, MSVC only with _M_X64.
#if defined(__SSE2__) || defined(_M_X64)
#define KX_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define KX_HAVE_SSE2 0
#endif

// AVX2 and AVX-512 code is compiled for its own instruction set with the
// target attribute of GCC and Clang and chosen at run time; builds by other
// compilers keep to SSE2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KX_HAVE_WIDE_SEARCH 1
#include <immintrin.h>
#else
#define KX_HAVE_WIDE_SEARCH 0
#endif

#endif
#else
#elif 1
#if (A)
#if A-1
#if 1+2 == 3 || 0

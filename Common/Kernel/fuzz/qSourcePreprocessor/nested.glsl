#if 0
#if 1
x
#elif 1
y
#else
z
#endif
#else
#include "self.glsl"
#endif

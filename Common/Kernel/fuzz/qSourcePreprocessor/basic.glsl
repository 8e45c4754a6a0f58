#version 330
#include "inc.glsl"
#ifdef B
b_on
#else
b_off
#endif
#if A == 1 && C
yes
#elif A > 0
maybe
#else
no
#endif
void main() {} // end

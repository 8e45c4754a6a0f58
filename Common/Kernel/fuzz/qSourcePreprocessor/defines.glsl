#define	F(x) x
#define G(y) y
#undef G(y)
#ifdef G(y)
g
#endif
#include <inc.glsl>

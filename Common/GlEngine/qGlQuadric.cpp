// GLU's quadric objects, kept apart from the dispatch table's headers.
#include <GL/glu.h>

#include "Common/GlEngine/qGlEngine.h"

GLUquadric* qGlNewLineQuadric()
{
    GLUquadric* const pQuadric = gluNewQuadric();
    if (pQuadric)
        gluQuadricDrawStyle(pQuadric, GLU_LINE);
    return pQuadric;
}

void qGlDeleteQuadric(GLUquadric* a_pQuadric)
{
    if (a_pQuadric)
        gluDeleteQuadric(a_pQuadric);
}

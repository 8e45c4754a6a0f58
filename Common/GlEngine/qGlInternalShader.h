// The 2D module's two built-in GLSL programs (plain texture x colour, and the
// split-alpha form) and the one streaming vertex buffer they draw unindexed
// triangles and lines from. Main thread, current context.
#pragma once

#include "Common/GlEngine/qGlVxBuffer.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVec2.h"

// One streamed vertex: position, colour, texture coordinates (32 bytes).
struct qSGlInternalVertex
{
    float m_afPosition[2] = {0.0f, 0.0f};
    qCColor m_cColor;                        // white
    float m_afUv[2] = {0.0f, 0.0f};
};
static_assert(sizeof(qSGlInternalVertex) == 32);

extern qCTGlVxBuffer<qSGlInternalVertex> g_oInternal2dVertexBuffer;

extern char const g_szShaderTextureColorVertexSource[];
extern char const g_szShaderTextureColorPixelSource[];
// The colours from the upper half of the texture, the alpha from the red of
// the lower half, for pictures whose alpha was moved below their colours.
extern char const g_szShaderTextureColorPixelSource_SplitAlphaChannelY[];

class qCGlInternalShader
{
public:
    // True at once when loaded; a compile or link failure leaves it unloaded.
    bool Load(char const* a_szVertex, char const* a_szFragment);
    void Unload();                           // deletes the program
    void HardwareContextLost();              // forgets it: the context took it
    void Bind() const;
    void SetTransformMatrix(qCMatrix4 const& a_roMatrix) const;
    void SetTransformMatrix(qCMatrix2 const& a_roMatrix) const;   // widened to 4 x 4

    // Count triangles (3 vertices each) or lines (2 each) from client arrays:
    // 2 floats per position (Draw takes 3 as well, keeping x and y); colours
    // and coordinates may be null. An unloaded shader draws nothing.
    void Draw2dUnindexedTriangles(unsigned int a_uCount, float const* a_pfPositions, qCColor const* a_pColors,
                                  qCVec2 const* a_pUvs) const
    {
        Draw(GL_TRIANGLES, a_uCount * 3, a_pfPositions, 2, a_pColors, a_pUvs);
    }
    void Draw2dUnindexedLines(unsigned int a_uCount, float const* a_pfPositions, qCColor const* a_pColors,
                              qCVec2 const* a_pUvs) const
    {
        Draw(GL_LINES, a_uCount * 2, a_pfPositions, 2, a_pColors, a_pUvs);
    }
    void Draw(GLenum a_eMode, unsigned int a_uVertexCount, float const* a_pfPositions, unsigned int a_uComponents,
              qCColor const* a_pColors, qCVec2 const* a_pUvs) const;

    static GLuint CreateProgram(char const* a_szVertex, char const* a_szFragment);   // 0 on failure
    static GLuint LoadShaderFromSource(GLenum a_eType, char const* a_szSource);      // 0 on failure

    bool IsLoaded() const { return m_bLoaded; }
    int GetTextureLocation() const { return m_iTexture; }

    bool m_bLoaded = false;
    int m_iProgram = -1;
    int m_iTexture = -1;                     // "Texture0"
    int m_iPosition = -1;                    // "vPosition"
    int m_iColor = -1;                       // "vColor"
    int m_iTexCoord = -1;                    // "vTexCoord"
    int m_iTransform = -1;                   // "m4transform"
};

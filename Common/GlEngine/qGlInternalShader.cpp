// The built-in 2D programs: compile and link from their texts, keep their
// locations, and stream unindexed vertices through one shared buffer.
#include "Common/GlEngine/qGlInternalShader.h"

#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"

// One buffer serves every program object. Draw refills it from the start on each call, so nothing
// in it may be relied on after a draw.
qCTGlVxBuffer<qSGlInternalVertex> g_oInternal2dVertexBuffer(true);

// Draw supplies two floats for the position and the texture coordinate; GL completes a vec4 with z
// = 0 and w = 1, and that w lets the matrix translate.
char const g_szShaderTextureColorVertexSource[] =
    "#version 150\nin vec4 vPosition;\nin vec4 vColor;\nin vec4 vTexCoord;\nout vec4 pixelColor;\nout vec4 "
    "pixelUvs;\nuniform mat4 m4transform;void main() {\n  gl_Position = m4transform * vPosition;\n  pixelColor = "
    "vColor;\n  pixelUvs = vTexCoord;\n}\n";
char const g_szShaderTextureColorPixelSource[] =
    "#version 150\nuniform sampler2D Texture0;\nin vec4 pixelColor;\nin vec4 pixelUvs;\nout vec4 fragColor;\nvoid "
    "main() {\n   fragColor = pixelColor * texture(Texture0, pixelUvs.xy);\n}\n";
// The texture holds colour in the half with v below 0.5 and alpha, as red, in the other. At v = 1
// the colour lookup gives 0.5 and is clamped to 0.49, which keeps filtering from mixing alpha
// values into the colour edge.
char const g_szShaderTextureColorPixelSource_SplitAlphaChannelY[] =
    "#version 150\nuniform sampler2D Texture0;\nin vec4 pixelColor;\nin vec4 pixelUvs;\nout vec4 fragColor;\nvoid "
    "main() {\n  vec2 uv1 = pixelUvs.xy * vec2(1.0, 0.5);  uv1 = clamp(uv1, vec2(0.0,0.0), vec2(1.0,0.49));  vec4 "
    "px1 = texture(Texture0, uv1);\n  vec2 uv2 = pixelUvs.xy * vec2(1.0, 0.51) + vec2(0.0, 0.5);  uv2 = clamp(uv2, "
    "vec2(0.0,0.5), vec2(1.0,1.0));  vec4 px2 = texture(Texture0, uv2);\n   fragColor = pixelColor * "
    "vec4(px1.rgb, px2.r);\n}\n";

// The shared buffer's video memory and memory copy go at termination.
static void _qGlInternalShaderCleanup(bool a_bInit)
{
    // Nothing to prepare at start: Draw fills the buffer on first use.
    if (a_bInit)
        return;
    g_oInternal2dVertexBuffer.FreeVRam();
    g_oInternal2dVertexBuffer.FreeRam();
}
static qCGlobalFunction _qGlInternalShaderCleanup_GlobFunc(&_qGlInternalShaderCleanup,
                                                           qSGlobalFunctionPriority::Engine);

// Returns a shader object the caller must delete, or 0 with nothing left behind.
GLuint qCGlInternalShader::LoadShaderFromSource(GLenum a_eType, char const* a_szSource)
{
    GLuint const uShader = g_oGl.CreateShader(a_eType);
    if (uShader == 0)
        return 0;
    // The null length array tells GL that the text ends at its zero byte.
    g_oGl.ShaderSource(uShader, 1, &a_szSource, nullptr);
    g_oGl.CompileShader(uShader);
    GLint iStatus = 0;
    g_oGl.GetShaderiv(uShader, GL_COMPILE_STATUS, &iStatus);
    if (iStatus != 0)
        return uShader;
    // The log is not shown: these texts are the program's own.
    g_oGl.DeleteShader(uShader);
    return 0;
}

GLuint qCGlInternalShader::CreateProgram(char const* a_szVertex, char const* a_szFragment)
{
    GLuint const uVertex = LoadShaderFromSource(GL_VERTEX_SHADER, a_szVertex);
    if (uVertex == 0)
        return 0;
    GLuint const uFragment = LoadShaderFromSource(GL_FRAGMENT_SHADER, a_szFragment);
    if (uFragment == 0)
    {
        // Not attached to a program yet, so it goes at once.
        g_oGl.DeleteShader(uVertex);
        return 0;
    }
    GLuint const uProgram = g_oGl.CreateProgram();
    g_oGl.AttachShader(uProgram, uVertex);
    g_oGl.AttachShader(uProgram, uFragment);
    g_oGl.LinkProgram(uProgram);
    // Attached, the shader objects live as long as the program; flagged now,
    // they go with it.
    g_oGl.DeleteShader(uVertex);
    g_oGl.DeleteShader(uFragment);
    GLint iStatus = 0;
    g_oGl.GetProgramiv(uProgram, GL_LINK_STATUS, &iStatus);
    if (iStatus == GL_TRUE)
        return uProgram;
    // This also releases the two shaders flagged above.
    g_oGl.DeleteProgram(uProgram);
    return 0;
}

// Once loaded, further calls return true and ignore their texts; another pair of texts needs
// Unload first.
bool qCGlInternalShader::Load(char const* a_szVertex, char const* a_szFragment)
{
    if (m_bLoaded)
        return true;
    GLuint const uProgram = CreateProgram(a_szVertex, a_szFragment);
    if (uProgram == 0)
        return false;
    m_iProgram = static_cast<int>(uProgram);
    // A name the linked program does not use gives -1. Draw tests the attribute locations for
    // that, and GL ignores a uniform write to -1.
    m_iTexture = g_oGl.GetUniformLocation(uProgram, "Texture0");
    m_iPosition = g_oGl.GetAttribLocation(uProgram, "vPosition");
    m_iColor = g_oGl.GetAttribLocation(uProgram, "vColor");
    m_iTexCoord = g_oGl.GetAttribLocation(uProgram, "vTexCoord");
    m_iTransform = g_oGl.GetUniformLocation(uProgram, "m4transform");
    // Uniform writes go to the program in use, so it must be current before the matrix is set. It
    // stays current after Load.
    g_oGl.UseProgram(uProgram);
    SetTransformMatrix(qCMatrix4());
    m_bLoaded = true;
    return true;
}

void qCGlInternalShader::Unload()
{
    if (!m_bLoaded)
        return;
    g_oGl.DeleteProgram(static_cast<GLuint>(m_iProgram));
    HardwareContextLost();
}

// Makes no GL call, since the names died with their context. Unload shares it to reset the state
// after deleting. The old locations remain until the next Load overwrites them.
void qCGlInternalShader::HardwareContextLost()
{
    m_bLoaded = false;
    m_iProgram = -1;
}

// Needs a loaded program, as -1 is no program name.
void qCGlInternalShader::Bind() const
{
    g_oGl.UseProgram(static_cast<GLuint>(m_iProgram));
}

// Writes to whichever program is current, so Bind this one first. The translation in row 3 lands
// in floats 12 and 13, the start of GL's fourth column.
void qCGlInternalShader::SetTransformMatrix(qCMatrix4 const& a_roMatrix) const
{
    // Rows of the row-vector form read as GL's columns.
    g_oGl.UniformMatrix4fv(m_iTransform, 1, GL_FALSE, &a_roMatrix.m_af[0][0]);
}

// Spreads the 2D form over the 4x4 one: x' = x * A00 + y * A10 + Tx, and y' likewise with A01, A11
// and Ty. With a unit 2x2 part and a translation of (10, 20), the point (1, 2) becomes (11, 22).
void qCGlInternalShader::SetTransformMatrix(qCMatrix2 const& a_roMatrix) const
{
    qCMatrix4 o;
    o.m_af[0][0] = a_roMatrix.m_fA00;
    o.m_af[0][1] = a_roMatrix.m_fA01;
    o.m_af[1][0] = a_roMatrix.m_fA10;
    o.m_af[1][1] = a_roMatrix.m_fA11;
    o.m_af[3][0] = a_roMatrix.m_fTx;
    o.m_af[3][1] = a_roMatrix.m_fTy;
    SetTransformMatrix(o);
}

// Interleaves the caller's separate arrays, uploads them and draws with the program in use, so
// Bind comes first. a_uComponents is the number of floats from one position to the next and must
// be at least 2; colours and texture coordinates may be null.
void qCGlInternalShader::Draw(GLenum a_eMode, unsigned int a_uVertexCount, float const* a_pfPositions,
                              unsigned int a_uComponents, qCColor const* a_pColors, qCVec2 const* a_pUvs) const
{
    // Without a program the draw would run with program -1: nothing to draw with.
    if (!m_bLoaded || a_uVertexCount == 0 || m_iPosition < 0)
        return;
    qCTGlVxBuffer<qSGlInternalVertex>& rBuffer = g_oInternal2dVertexBuffer;
    rBuffer.SetTemporary(true);
    // Grown only: steady drawing allocates nothing.
    rBuffer.m_bReallocOnAnySizeChange = false;
    qSGlInternalVertex* const pVertices = rBuffer.AllocRam(a_uVertexCount);
    // An array counts only if it was passed and the program reads it. Otherwise its vertex fields
    // stay unwritten and its attribute is not enabled, so the shader sees GL's constant value for
    // it.
    bool const bColors = a_pColors && m_iColor >= 0, bUvs = a_pUvs && m_iTexCoord >= 0;
    // A 3D position keeps x and y; the vertex has no room for z (the 3D forms are unused).
    for (unsigned int u = 0; u < a_uVertexCount; ++u)
    {
        qSGlInternalVertex& r = pVertices[u];
        // With three components, vertex 2 starts at float 6, and floats 6 and 7 are taken.
        r.m_afPosition[0] = a_pfPositions[u * a_uComponents];
        r.m_afPosition[1] = a_pfPositions[u * a_uComponents + 1];
        if (bColors)
            r.m_cColor = a_pColors[u];
        if (bUvs)
        {
            r.m_afUv[0] = a_pUvs[u].m_fX;
            r.m_afUv[1] = a_pUvs[u].m_fY;
        }
    }
    unsigned int const uBytes = a_uVertexCount * sizeof(qSGlInternalVertex);
    if (rBuffer.HasName() && uBytes <= rBuffer.m_uAllocatedSize)
    {
        // The batch before may still be drawn from the store: writing into it
        // would wait for that draw, so the store is orphaned first, as the
        // instance buffers are.
        rBuffer.Bind();
        // Orphaned at its full size, not at uBytes, so a small batch does not shrink the store for
        // a larger one later.
        rBuffer.OrphanBuffer(rBuffer.m_uAllocatedSize);
        g_oGl.BufferSubData(GL_ARRAY_BUFFER, 0, uBytes, pVertices);
        g_oGl.BindBuffer(GL_ARRAY_BUFFER, 0);
        // The unbind went straight to GL, so the buffer's own record is corrected by hand.
        rBuffer.m_bBound = false;
        rBuffer.m_uFilledSize = uBytes;
    }
    else
        rBuffer.FillVRamRaw(pVertices, uBytes);

    GLuint uVao = 0;
    // A core context draws only with a vertex array bound; a new one for each draw carries over no
    // attribute from the last.
    g_oGl.GenVertexArrays(1, &uVao);
    g_oGl.BindVertexArray(uVao);
    // Must come before the attribute pointers, which record the buffer bound at that moment.
    rBuffer.Bind();
    auto const fnAttrib = [](int a_iLocation, GLint a_iComponents, unsigned int a_uOffset)
    {
        g_oGl.VertexAttribPointer(static_cast<GLuint>(a_iLocation), a_iComponents, GL_FLOAT, GL_FALSE,
                                  sizeof(qSGlInternalVertex),
                                  reinterpret_cast<void const*>(static_cast<uintptr_t>(a_uOffset)));
        g_oGl.EnableVertexAttribArray(static_cast<GLuint>(a_iLocation));
    };
    // Byte offsets within qSGlInternalVertex: position 0 to 7, colour 8 to 23, texture coordinate
    // 24 to 31. A change to that struct's layout must be repeated here.
    fnAttrib(m_iPosition, 2, 0);
    if (bColors)
        fnAttrib(m_iColor, 4, 8);
    if (bUvs)
        fnAttrib(m_iTexCoord, 2, 24);
    g_oGl.DrawArrays(a_eMode, 0, static_cast<GLsizei>(a_uVertexCount));
    g_oGl.DisableVertexAttribArray(static_cast<GLuint>(m_iPosition));
    if (bColors)
        g_oGl.DisableVertexAttribArray(static_cast<GLuint>(m_iColor));
    if (bUvs)
        g_oGl.DisableVertexAttribArray(static_cast<GLuint>(m_iTexCoord));
    g_oGl.DeleteVertexArrays(1, &uVao);
    g_oGl.BindVertexArray(0);
    g_oGl.BindBuffer(GL_ARRAY_BUFFER, 0);
    rBuffer.m_bBound = false;
}

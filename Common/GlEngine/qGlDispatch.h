// The one table through which the back end reaches OpenGL: a pointer per
// entry point, filled from the driver of the current context. Every GL call
// of the back end goes through g_oGl, so a test can count the calls, look at
// their arguments, capture shader sources or make a call fail by swapping
// entries. Main thread only, like the contexts it serves.
#pragma once

#include <GL/glcorearb.h>

// Every entry point the back end calls: type, then the name without "gl".
#define Q_GL_ENTRY_POINTS(X)                                                   \
    X(PFNGLGETERRORPROC, GetError)                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                       \
    X(PFNGLGETINTEGER64VPROC, GetInteger64v)                                   \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                           \
    X(PFNGLGETSTRINGPROC, GetString)                                           \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                         \
    X(PFNGLISENABLEDPROC, IsEnabled)                                           \
    X(PFNGLENABLEPROC, Enable)                                                 \
    X(PFNGLDISABLEPROC, Disable)                                               \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                           \
    X(PFNGLBLENDFUNCIPROC, BlendFunci)                                         \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                   \
    X(PFNGLBLENDEQUATIONIPROC, BlendEquationi)                                 \
    X(PFNGLCULLFACEPROC, CullFace)                                             \
    X(PFNGLFRONTFACEPROC, FrontFace)                                           \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                           \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                           \
    X(PFNGLCOLORMASKPROC, ColorMask)                                           \
    X(PFNGLSCISSORPROC, Scissor)                                               \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                   \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                       \
    X(PFNGLLINEWIDTHPROC, LineWidth)                                           \
    X(PFNGLPOINTSIZEPROC, PointSize)                                           \
    X(PFNGLVIEWPORTPROC, Viewport)                                             \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                         \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                         \
    X(PFNGLCLEARPROC, Clear)                                                   \
    X(PFNGLFLUSHPROC, Flush)                                                   \
    X(PFNGLFINISHPROC, Finish)                                                 \
    X(PFNGLDRAWBUFFERPROC, DrawBuffer)                                         \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                       \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                         \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                         \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                         \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                 \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                       \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                       \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                   \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                         \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                   \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                     \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                   \
    X(PFNGLTEXPARAMETERFPROC, TexParameterf)                                   \
    X(PFNGLTEXPARAMETERFVPROC, TexParameterfv)                                 \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                 \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage)                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                     \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                     \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                   \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                             \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                     \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                   \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                     \
    X(PFNGLDETACHSHADERPROC, DetachShader)                                     \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                       \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                           \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                   \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                         \
    X(PFNGLBINDFRAGDATALOCATIONPROC, BindFragDataLocation)                     \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                         \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                         \
    X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation)                           \
    X(PFNGLPROGRAMPARAMETERIPROC, ProgramParameteri)                           \
    X(PFNGLPROGRAMBINARYPROC, ProgramBinary)                                   \
    X(PFNGLGETPROGRAMBINARYPROC, GetProgramBinary)                             \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                           \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                         \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                         \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                         \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                         \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                             \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                         \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                   \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                         \
    X(PFNGLBUFFERDATAPROC, BufferData)                                         \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                   \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                 \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                       \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                               \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                         \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                               \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                       \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)               \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)             \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                       \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                         \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                     \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                       \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                   \
    X(PFNGLGENQUERIESPROC, GenQueries)                                         \
    X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                   \
    X(PFNGLBEGINQUERYPROC, BeginQuery)                                         \
    X(PFNGLENDQUERYPROC, EndQuery)                                             \
    X(PFNGLGETQUERYOBJECTIVPROC, GetQueryObjectiv)                             \
    X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)                           \
    X(PFNGLGETQUERYOBJECTI64VPROC, GetQueryObjecti64v)                         \
    X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)                       \
    X(PFNGLQUERYCOUNTERPROC, QueryCounter)

// The table as a plain struct of typed function pointers, generated from Q_GL_ENTRY_POINTS. The
// members drop the "gl" prefix, so a call reads g_oGl.Enable(...) and is checked against the real
// signature. A new line in the list is enough to add an entry: the member here, the index in
// qEGlEntry, the name string and the lookup in qGlLoadDispatch come from the same expansion.
// Copying the struct copies the pointers, which lets a caller save the table, swap entries and put
// it back.
struct qCGlDispatch
{
// For the line X(PFNGLENABLEPROC, Enable) this yields a member Enable of type PFNGLENABLEPROC, set
// to null. The semicolon belongs to the helper macro because the list puts nothing between its
// items. The null initialiser is what makes a freshly built table count as empty, and
// qGlClearDispatch relies on it.
#define Q_GL_DECLARE_ENTRY(type, name) type name = nullptr;
    // The helper is defined just before the expansion and undefined right after, so its name
    // doesn't leak into files that include this header; Q_GL_ENTRY_POINTS itself stays defined,
    // since qGlDispatch.cpp expands it again.
    Q_GL_ENTRY_POINTS(Q_GL_DECLARE_ENTRY)
#undef Q_GL_DECLARE_ENTRY
};

// Entry indices, in table order.
enum class qEGlEntry : unsigned int
{
// The type is dropped and the name becomes an enumerator. The enum is scoped, so short names such
// as Enable, Clear or Flush don't collide with other identifiers.
#define Q_GL_ENUM_ENTRY(type, name) name,
    // Values count up from 0 in list order: GetError is 0, GetIntegerv 1, and Enable, the eighth
    // line, is 7. Count follows the last item and so equals the number of entries; qGlEntryName
    // uses it as its bound, and a static_assert checks the name array against it. Inserting a line
    // in the middle shifts the indices after it, so they shouldn't be stored or written as bare
    // numbers.
    Q_GL_ENTRY_POINTS(Q_GL_ENUM_ENTRY)
#undef Q_GL_ENUM_ENTRY
    Count
};

// Null throughout until qGlLoadDispatch has run with a context current; calling through a null
// entry is undefined behaviour, and nothing here checks for it. The object is writable so that
// entries can be replaced, but a replacement must have the exact function type, calling convention
// included. Another qGlLoadDispatch overwrites replacements, so they have to be put in after
// loading.
extern qCGlDispatch g_oGl;

// The result is a string literal or "", so it is never null and the caller doesn't free it.
// qGlLoadDispatch uses the same function for the lookup and for reporting a missing entry, so the
// reported name is exactly the one that was asked for.
char const* qGlEntryName(qEGlEntry a_eEntry);     // "glEnable"; "" past the table

// Fills g_oGl from the driver of the current context. False when some entry
// point is missing (the first one missing is named); what was found is kept,
// and a missing entry stays null.
bool qGlLoadDispatch(char const** a_pszFirstMissing = nullptr);
// Replaces the whole table, swapped entries included, with a newly built one. It makes no GL call
// and releases no GL object: textures, buffers and programs have to be deleted beforehand, while
// entries such as DeleteTextures still point somewhere. It is also the way to drop the partly
// filled table that a failed qGlLoadDispatch leaves behind.
void qGlClearDispatch();                            // every entry null

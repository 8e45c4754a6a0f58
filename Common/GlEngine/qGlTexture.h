// The GL records of installed textures and cube maps, kept in the resource's
// API-object slot: the GL name and what binding needs. The upload itself is
// the GL render module's (qGlTexture.cpp). Main thread, current context.
#pragma once

#include "Common/GlEngine/qGlDispatch.h"

class qCTexture;

class qCGlTexture
{
public:
    static qCGlTexture* Create();           // engine allocator
    static void Destroy(qCGlTexture* a_pRecord);

    void Set(unsigned int a_uName, unsigned int a_uWidth, unsigned int a_uHeight, unsigned int)
    {
        m_uName = a_uName;
        m_uWidth = a_uWidth;
        m_uHeight = a_uHeight;
    }
    GLenum GetBindMode() const { return GL_TEXTURE_2D; }
    void Bind() const { g_oGl.BindTexture(GL_TEXTURE_2D, m_uName); }
    void BindAndSet(unsigned int a_uUnit, int a_iLocation) const
    {
        g_oGl.ActiveTexture(GL_TEXTURE0 + a_uUnit);
        Bind();
        g_oGl.Uniform1i(a_iLocation, static_cast<GLint>(a_uUnit));
    }

    unsigned int m_uName = 0xFFFFFFFFu;
    unsigned int m_uWidth = 0;
    unsigned int m_uHeight = 0;
    bool m_bHasMipmaps = false;
    unsigned int m_uReserved = 0;
};

class qCGlCubeMapTexture
{
public:
    static qCGlCubeMapTexture* Create();
    static void Destroy(qCGlCubeMapTexture* a_pRecord);

    void Set(unsigned int a_uName) { m_uName = a_uName; }
    void Bind() const { g_oGl.BindTexture(GL_TEXTURE_CUBE_MAP, m_uName); }

    unsigned int m_uName = 0xFFFFFFFFu;
};

// With the texture bound: levels (stored or generated), anisotropy and
// filters when it has mipmaps, else both filters linear and nothing more.
// Only RGBA8 levels are generated: a compressed texture without stored
// levels has none, and the record says so for the filter update.
void HandleMipAnisoAndFilters(qCTexture& a_roTexture, qCGlTexture& a_roRecord, bool a_bMakeMips, bool a_bAnisotropic);

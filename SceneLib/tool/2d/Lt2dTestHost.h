// Tests only: the 2D toolkit opened on the null device through a camera with
// a raster and a view window, a recorder of every vertex batch the toolkit
// hands over, and small helpers for paths and chunks.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dFont.h"
#include "SceneLib/tool/2d/Lt2dPath.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

// The engine started with the world plug-in attached, as shape geometry needs.
struct Lt2dTestWorldEngine {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    bool m_bStarted = LpWorldPluginAttach() && m_engine.Open() && m_engine.Start();
};

// A camera on a frame at the origin, its raster of the given size, the view
// window given; the toolkit open on it for the scope.
struct Lt2dTestDevice {
    LwFrame *m_pFrame = nullptr;
    LwCamera *m_pCamera = nullptr;
    LwRaster *m_pRaster = nullptr;
    bool m_bOpen = false;
    explicit Lt2dTestDevice(LwInt32 iWidth = 640, LwInt32 iHeight = 480, LwV2d window = {1.0f, 0.75f}) {
        m_pFrame = LwFrameCreate();
        m_pCamera = LwCameraCreate();
        m_pRaster = LwRasterCreate(iWidth, iHeight, 0, 2);   // a camera raster
        if (!m_pFrame || !m_pCamera || !m_pRaster)
            return;
        LwCameraSetFrame(m_pCamera, m_pFrame);
        LwCameraSetRaster(m_pCamera, m_pRaster);
        LwCameraSetViewWindow(m_pCamera, &window);
        m_bOpen = Lt2dOpen(m_pCamera) != 0;
    }
    ~Lt2dTestDevice() {
        Lt2dClose();
        if (m_pCamera) {
            LwCameraSetRaster(m_pCamera, nullptr);
            LwCameraSetFrame(m_pCamera, nullptr);
            LwCameraDestroy(m_pCamera);
        }
        if (m_pRaster)
            LwRasterDestroy(m_pRaster);
        if (m_pFrame)
            LwFrameDestroy(m_pFrame);
    }
};

// Every batch handed to the immediate-mode transform, copied, for the scope.
struct Lt2dBatchRecorder {
    struct Batch {
        std::vector<LwIm3DVertex> m_vertices;
        LwUInt32 m_uFlags;
    };
    static inline std::vector<Batch> s_batches;
    Lt2dIm3DTransformFn m_fpPrevious;
    Lt2dBatchRecorder() : m_fpPrevious(_lt2dIm3DTransform) {
        s_batches.clear();
        _lt2dIm3DTransform = [](void *pVertices, LwUInt32 uCount, LwMatrix *pMatrix, LwUInt32 uFlags) -> void * {
            auto *p = static_cast<LwIm3DVertex *>(pVertices);
            s_batches.push_back({std::vector<LwIm3DVertex>(p, p + uCount), uFlags});
            return LwIm3DTransform(pVertices, uCount, pMatrix, uFlags);
        };
    }
    ~Lt2dBatchRecorder() { _lt2dIm3DTransform = m_fpPrevious; }
};

// A user point through the result matrix, into camera space.
inline LwV3d Lt2dTestToCamera(LwReal x, LwReal y) {
    const LwV3d p = {x, y, 0};
    LwV3d out;
    LwV3dTransformPoint(&out, &p, _lt2dCTMGet());
    return out;
}

// The points of a path's first node.
inline std::vector<Lt2dPathSegment> Lt2dTestSegments(const Lt2dPath *pNode) {
    const Lt2dPathSegment *p = _lt2dSubPathGetSegments(pNode);
    return std::vector<Lt2dPathSegment>(p, p + _lt2dSubPathGetCount(pNode));
}

// A font of the given glyphs (code, width) in order: outline glyphs are
// boxes of their width (the second of three without a path), bitmap glyphs
// strips of two rasterless textures, the last glyph on the second.
inline Lt2dFont *Lt2dTestFont(const std::vector<std::pair<LwInt32, LwReal>> &glyphs, bool bOutline) {
    Lt2dFont *pFont = FontCreate2d();
    const LwInt32 n = LwInt32(glyphs.size());
    for (LwInt32 j = 0; j < n; ++j) {
        _lt2dFontRecordCode(pFont, j, glyphs[size_t(j)].first);
        Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j);
        pGlyph->width = glyphs[size_t(j)].second;
        if (bOutline) {
            if (j != 1)
                pGlyph->path = Lt2dPathUnlock(Lt2dPathRect(Lt2dPathCreate(), 0, 0, pGlyph->width, 1));
        } else {
            const LwReal uv[4] = {0.125f * LwReal(j), 0, 0.125f * LwReal(j + 1), 0.5f};
            std::memcpy(pGlyph->uv, uv, sizeof uv);
            pGlyph->textureIndex = LwUInt8(j == n - 1 && n > 1 ? 1 : 0);
        }
    }
    pFont->glyphCount = n;
    FontCompressIndex(pFont);
    pFont->outline = bOutline ? 1 : 0;
    pFont->height = bOutline ? 1.0f : 16.0f;
    pFont->baseline = 0.25f;
    if (bOutline) {
        pFont->show = lt2dFontShowOutline;
    } else {
        pFont->textures[0] = LpTestRasterlessTexture("glyphs0", nullptr);
        pFont->textures[1] = n > 1 ? LpTestRasterlessTexture("glyphs1", nullptr) : nullptr;
        for (LwInt32 j = 0; j < n; ++j)
            _lt2dFontGlyph(pFont, j)->texture = pFont->textures[_lt2dFontGlyph(pFont, j)->textureIndex];
    }
    return pFont;
}

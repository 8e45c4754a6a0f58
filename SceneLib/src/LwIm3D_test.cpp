/*
 * Runs the immediate-mode calls against the engine on the null device and checks three things:
 * return values, the recorded error code and the records kept in _lwIm3DGlobals. Nothing is drawn,
 * and a 3D draw answers 0 whether it is accepted or refused, so the records and LwTakeErrorCode
 * are what tell the cases apart. Each test gets a freshly started engine from the fixture. The 3D
 * tests open a batch with LwIm3DTransform, draw from it and close it with LwIm3DEnd.
 */
#include "SceneLib/src/LwIm3D.h"

#include <gtest/gtest.h>

#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"

namespace {

struct LwIm3DTest : ::testing::Test {
    LwTestEngine m_engine;
    // One more than lwIM3DMAXVERTICES, the smallest count that the transform must refuse.
    std::vector<LwIm3DVertex> m_vertices = std::vector<LwIm3DVertex>(65537);
    LwMatrix m_matrix{};
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        // Clears whatever code startup left, so that the first LwTakeErrorCode in a test reports
        // only that test's calls.
        LwTakeErrorCode();
    }
    LwIm3DRenderRecord &Render() { return _lwIm3DGlobals->render; }
};

TEST_F(LwIm3DTest, TwoDimensionalDrawsAndRenderStatesReachTheNullDevice) {
    EXPECT_EQ(LwIm2DGetNearScreenZ(), 65535.0f);
    EXPECT_EQ(LwIm2DGetFarScreenZ(), 0.0f);
    _LwNull2DVertex aVertices[4] = {};
    LwUInt16 aIndices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(LwIm2DRenderLine(aVertices, 4, 0, 1), 1);
    EXPECT_EQ(LwIm2DRenderTriangle(aVertices, 4, 0, 1, 2), 1);
    EXPECT_EQ(LwIm2DRenderPrimitive(PrimTriFan, aVertices, 4), 1);
    EXPECT_EQ(LwIm2DRenderIndexedPrimitive(PrimTriList, aVertices, 4, aIndices, 6), 1);
    EXPECT_EQ(LwRenderStateSet(lwRENDERSTATESRCBLEND, reinterpret_cast<void *>(2)), 1);
    LwUInt32 uValue = 0xABCD;
    EXPECT_EQ(LwRenderStateGet(lwRENDERSTATESRCBLEND, &uValue), 1);
    EXPECT_EQ(uValue, 0xABCDu);  // nothing written: the caller's variable stays
    void *pRaster = &uValue;
    EXPECT_EQ(LwRenderStateGet(lwRENDERSTATETEXTURERASTER, &pRaster), 1);
    EXPECT_EQ(pRaster, &uValue);
}

TEST_F(LwIm3DTest, BatchesDrawsAndTheirRecords) {
    LwIm3DTransformRecord *pPool = _lwIm3DGetPool();
    // Too many vertices: error 50, the open batch kept.
    EXPECT_EQ(LwIm3DTransform(m_vertices.data(), 3, &m_matrix, 0x1), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    // The start is shifted by one vertex, so a refused call that still overwrote the record would
    // show up in the vertexArray check below.
    EXPECT_EQ(LwIm3DTransform(m_vertices.data() + 1, 65537, &m_matrix, 0), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LX_TOOMANYVERTS);
    EXPECT_EQ(pPool->vertexArray, m_vertices.data());
    EXPECT_EQ(pPool->vertexCount, 3);
    EXPECT_EQ(pPool->vertexStride, 36);
    // The caller passed 0x1 and the record holds 0x19: the transform adds the bits 0x18 itself.
    EXPECT_EQ(pPool->transformFlags, 0x19u);
    EXPECT_EQ(pPool->transformMatrix, &m_matrix);

    struct Draw {
        LwPrimitiveType m_eType;
        LwInt32 m_iIndices;  // -1: not indexed
        LwInt32 m_iCount;
        bool m_bPipeline;
    };
    // Indexed list draws are cut to whole primitives: 5 line indices count as 4 and 7 triangle
    // indices as 6, while a strip keeps all 7. Draws without indices take their count from the 3
    // vertices of the open batch. Point lists have no pipeline, yet their record is still filled
    // in.
    const Draw aDraws[] = {
        {PrimLineList, 5, 4, true}, {PrimTriList, 7, 6, true},   {PrimTriStrip, 7, 7, true},
        {PrimTriFan, -1, 3, true},  {PrimPolyLine, -1, 3, true}, {PrimPointList, -1, 3, false},
        {PrimPointList, 4, 4, false},
    };
    LwUInt16 aIndices[8] = {};
    for (const Draw &draw : aDraws) {
        SCOPED_TRACE(int(draw.m_eType) * 100 + draw.m_iIndices);
        EXPECT_EQ(draw.m_iIndices < 0 ? LwIm3DRenderPrimitive(draw.m_eType)
                                      : LwIm3DRenderIndexedPrimitive(draw.m_eType, aIndices, draw.m_iIndices),
                  0);
        EXPECT_EQ(LwTakeErrorCode(), draw.m_bPipeline ? E_LW_NOERROR : E_LX_INVALIDPRIMTYPE);
        EXPECT_EQ(Render().primitiveType, draw.m_eType);
        EXPECT_EQ(Render().drawCount, draw.m_iCount);
        EXPECT_EQ(Render().indexArray, draw.m_iIndices < 0 ? nullptr : aIndices);
        EXPECT_EQ(Render().renderPipeline != nullptr, draw.m_bPipeline);
    }

    // Triangles and lines borrow their index block from the global heap and give it back.
    LxHeap *pHeap = LxHeapGetGlobalHeap();
    // Compared again after both draws: an equal count shows that each index block went back to the
    // heap.
    const LwUInt32 uOut = pHeap->blocksOut;
    const size_t uRequests = LwTestMemory::s_Requests.size();
    EXPECT_EQ(LwIm3DRenderTriangle(0, 1, 2), 0);
    EXPECT_EQ(Render().drawCount, 3);
    EXPECT_EQ(Render().primitiveType, PrimTriList);
    EXPECT_EQ(LwIm3DRenderLine(1, 2), 0);
    EXPECT_EQ(Render().drawCount, 2);
    EXPECT_EQ(Render().renderPipeline, LwIm3DGetRenderPipeline(PrimLineList));
    EXPECT_EQ(pHeap->blocksOut, uOut);
    bool bSix = false, bFour = false;
    // Three 16-bit indices ask for 6 bytes and two ask for 4, so both sizes must turn up among the
    // requests made since uRequests.
    for (size_t i = uRequests; i < LwTestMemory::s_Requests.size(); ++i) {
        bSix = bSix || LwTestMemory::s_Requests[i].m_uSize == 6;
        bFour = bFour || LwTestMemory::s_Requests[i].m_uSize == 4;
    }
    EXPECT_TRUE(bSix && bFour);
    // With no memory they fail cleanly.
    LwTestMemory::s_iFailAt = 1;
    EXPECT_EQ(LwIm3DRenderTriangle(0, 1, 2), 0);
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM);
    EXPECT_EQ(Render().indexArray, nullptr);

    EXPECT_EQ(LwIm3DEnd(), 1);
    EXPECT_EQ(pPool->vertexArray, nullptr);
    EXPECT_EQ(Render().drawCount, 0);
    EXPECT_EQ(LwIm3DEnd(), 0);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    // With the batch closed, every one of the four draw calls must report the error by itself, so
    // the code is taken after each.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(i == 0   ? LwIm3DRenderPrimitive(PrimTriList)
                  : i == 1 ? LwIm3DRenderIndexedPrimitive(PrimTriList, aIndices, 3)
                  : i == 2 ? LwIm3DRenderTriangle(0, 1, 2)
                           : LwIm3DRenderLine(0, 1),
                  0);
        EXPECT_EQ(LwTakeErrorCode(), E_LX_IM3DNOTACTIVE);
    }
}

TEST_F(LwIm3DTest, FullBatchesCountAllTheirVertices) {
    for (LwUInt32 uCount : {1u, 65535u, 65536u}) {
        EXPECT_EQ(LwIm3DTransform(m_vertices.data(), uCount, &m_matrix, 0), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
        // For 65536 the 16-bit field wraps to 0, while the draw below must still count 65536,
        // which it can only get from the wider batchVertices.
        EXPECT_EQ(_lwIm3DGetPool()->vertexCount, LwUInt16(uCount));
        LwIm3DRenderPrimitive(PrimTriStrip);
        EXPECT_EQ(Render().drawCount, LwInt32(uCount));
    }
    LwIm3DEnd();
}

TEST_F(LwIm3DTest, PipelinesPerPrimitiveType) {
    LxPipeline *pShared = LwIm3DGetRenderPipeline(PrimTriList);
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared->ownerPluginId, 1u);
    // One platform pipeline serves all five line and triangle types, so replacing it for one type
    // must not change the others.
    for (LwPrimitiveType eType : {PrimTriFan, PrimTriStrip, PrimLineList, PrimPolyLine}) {
        EXPECT_EQ(LwIm3DGetRenderPipeline(eType), pShared);
    }
    EXPECT_EQ(LwIm3DGetRenderPipeline(PrimPointList), nullptr);
    EXPECT_EQ(LwIm3DGetRenderPipeline(LwPrimitiveType(7)), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LX_INVALIDPRIMTYPE);

    LxPipeline *pMine = LxPipelineCreate();
    EXPECT_EQ(LwIm3DSetRenderPipeline(pMine, PrimPointList), pMine);
    EXPECT_EQ(LwIm3DGetRenderPipeline(PrimPointList), pMine);
    LwIm3DTransform(m_vertices.data(), 3, &m_matrix, 0);
    EXPECT_EQ(LwIm3DRenderPrimitive(PrimPointList), 0);  // still no point draws
    EXPECT_EQ(LwTakeErrorCode(), E_LX_INVALIDPRIMTYPE);
    LwIm3DEnd();
    EXPECT_EQ(LwIm3DSetRenderPipeline(nullptr, PrimPointList), nullptr);
    EXPECT_EQ(LwIm3DSetRenderPipeline(pMine, PrimTriFan), pMine);
    // Setting null puts the platform pipeline back and answers with it. For points that is null,
    // as the check above shows.
    EXPECT_EQ(LwIm3DSetRenderPipeline(nullptr, PrimTriFan), pShared);
    EXPECT_EQ(LwIm3DSetRenderPipeline(pMine, LwPrimitiveType(0)), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LX_INVALIDPRIMTYPE);

    LxPipeline *pPlatform = LwIm3DGetTransformPipeline();
    ASSERT_NE(pPlatform, nullptr);
    EXPECT_NE(pPlatform, pShared);
    EXPECT_EQ(LwIm3DSetTransformPipeline(pMine), pMine);
    EXPECT_EQ(LwIm3DSetTransformPipeline(nullptr), pPlatform);
    // Destroyed only now that the fan, point and transform slots have all been set back, so no
    // slot still points to it.
    _lxPipelineDestroy(pMine);
}

}  // namespace

// Decal projection: a decal covering 1% of a floor of 200 receiving meshes
// (100k triangles, 1 m tiles of 500 triangles each) computes its mesh; its
// broad phase alone (the box test per receiving mesh); and, beside them, the
// same per-triangle tests as a plain Eigen batch loop over every triangle
// (transform, facing, depth, overlap with the two rectangle halves, emit).
// Compare per tested triangle: the decal tests only the triangles of the
// meshes its broad phase keeps ("tested" counter).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Game/qTextureDecalGo.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qOBox3.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"

namespace
{
constexpr int c_iTilesX = 20, c_iTilesZ = 10;        // 200 tiles of 1 m
constexpr int c_iQuadsX = 25, c_iQuadsZ = 10;        // 500 triangles a tile
constexpr float c_fDecalHalf = 0.70710678f;          // 2 m² of the 200 m² floor

// Builds the floor and the decal once for all three benchmarks. m_vpReceivers lists the tiles in
// creation order for the broad phase and for the Eigen batch, so both work from the same
// receivers.
struct qSDecalBenchScene
{
    qSDecalBenchScene()
    {
        for (int t = 0; t < c_iTilesX * c_iTilesZ; ++t)
        {
            // Each tile gets its own geometry, mesh and mesh buffer although the contents are
            // equal, so the floor really holds 200 x 500 = 100,000 separate triangles.
            qCTResourcePtr<qCGeometry> const pGeometry = qCGeometry::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
                qCRscRequest(0u));
            qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
            pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
            qSTriangleMesh& r = *pMesh->m_pMeshBuffer->GrabSingle();
            r.ClearContent();
            for (int qz = 0; qz < c_iQuadsZ; ++qz)
                for (int qx = 0; qx < c_iQuadsX; ++qx)
                {
                    // The cast comes before the division, since integer division would give 0 for
                    // each column. A quad's x1 is computed just like its neighbour's x0, so shared
                    // edges match exactly. One quad measures 0.04 m by 0.1 m.
                    float const x0 = float(qx) / c_iQuadsX, x1 = float(qx + 1) / c_iQuadsX;
                    float const z0 = float(qz) / c_iQuadsZ, z1 = float(qz + 1) / c_iQuadsZ;
                    qSVertex* const p = r.AddQuads(1);
                    // The corners run so that the cross product of the first two edges, (0, 0,
                    // 0.1) and (0.04, 0, 0), points along +Y, in agreement with the normals set
                    // below.
                    qCVec3 const av[4] = {qCVec3(x0, 0.0f, z0), qCVec3(x0, 0.0f, z1), qCVec3(x1, 0.0f, z1), qCVec3(x1, 0.0f, z0)};
                    for (int i = 0; i < 4; ++i)
                    {
                        p[i].m_v3Position = av[i];
                        p[i].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
                        p[i].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
                    }
                }
            // Has to follow the last vertex write: the broad phase reads this box through GetBBox
            // and would otherwise judge the tile by an outdated one.
            pMesh->m_pMeshBuffer->RecomputeBBox();
            pGeometry->_AddMesh(pMesh);
            qCStaticMeshGO* const pGo = qCTRegisterClass<qCStaticMeshGO>::MetaClass()->CreateObjectPtrT<qCStaticMeshGO>();
            pGo->Ui_GetGeoCpt().m_rrGeometry.Set("Bench"_qs, "Tile.qgeo"_qs);
            pGo->Ui_GetGeoCpt().m_rrGeometry.m_ptrResource = pGeometry;   // held as a registered one holds it
            pGo->m_bReceivesDecals = true;
            // Tiles are laid out row by row: t = 45 lands at x = 5, z = 2. Tile coordinates run
            // from 0 to 1, so neighbours touch without overlapping.
            pGo->SetInitialPos(qCVec3(float(t % c_iTilesX), 0.0f, float(t / c_iTilesX)));
            m_oLevel.AddGameObject(*pGo);
            m_vpReceivers.push_back(pGo);
        }
        m_pDecal = qCTRegisterClass<qCDecalGo>::MetaClass()->CreateObjectPtrT<qCDecalGo>();
        // x = 10, z = 5 is the middle of the 20 x 10 floor and the corner where four tiles meet,
        // so the decal sits over several meshes, not inside a single one.
        m_pDecal->SetInitialPos(qCVec3(10.0f, 0.5f, 5.0f));
        m_pDecal->m_fSize = c_fDecalHalf;
        m_oLevel.AddGameObject(*m_pDecal);
    }

    qCGameLevel m_oLevel;
    std::vector<qCStaticMeshGO*> m_vpReceivers;
    qCDecalGo* m_pDecal = nullptr;
};

qSDecalBenchScene* g_pDecalBenchScene = nullptr;

// Made on first use; gone at exit before the libraries and classes it holds.
qSDecalBenchScene& DecalBenchScene()
{
    // The atexit handler is registered after the start-up calls, and handlers run in reverse order
    // of registration, so it runs before those registered earlier. In it the scene is deleted
    // first, which lets go of its geometries, and the libraries are flushed afterwards.
    if (!g_pDecalBenchScene)
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        g_pDecalBenchScene = new qSDecalBenchScene;
        std::atexit([] {
            delete g_pDecalBenchScene;
            qCGeometry::FlushPendingLibraries();
        });
    }
    return *g_pDecalBenchScene;
}

// Reaches the single triangle mesh that the scene's constructor filled. It relies on that layout,
// one mesh per geometry and one instance per buffer, and checks nothing on the way.
qSTriangleMesh const& DecalBenchReceiverMesh(qCStaticMeshGO const& a_ro)
{
    return *a_ro.GetGeoCpt().m_rrGeometry.GetResource()->m_vpMeshes[0]->m_pMeshBuffer->m_oInstances.m_vpMeshes[0];
}

// The box is given in the decal's own frame and placed by its matrix. It is centred in x and y but
// runs from 0 to m_fDepth in z, so it covers just the side the decal projects towards.
qCOBox3 DecalBenchBox(qCDecalGo const& a_ro)
{
    float const w = a_ro.GetHalfWidth(), h = a_ro.GetHalfHeight();
    return qCOBox3(a_ro.ComputeDecalMatrix(), qCBox3(qCVec3(-w, -h, 0.0f), qCVec3(w, h, a_ro.m_fDepth)));
}

// The receiving meshes whose box meets the decal's, as the projection's broad phase finds them.
unsigned int DecalBenchBroadPhase(qSDecalBenchScene const& a_ro, unsigned int* a_puTriangles)
{
    qCOBox3 const oDecal = DecalBenchBox(*a_ro.m_pDecal);
    unsigned int uKept = 0, uTriangles = 0;
    for (qCStaticMeshGO const* p : a_ro.m_vpReceivers)
    {
        // The world matrix is rebuilt for each receiver from its rotation, scale and position,
        // with the translation in row 3, so that work is part of the measured time.
        qCMatrix4 mW;
        mW.SetOrientation(p->GetInitialRot(), p->GetInitialScale());
        mW.SetRow(3, p->GetInitialPos());
        qCMeshBuffer const& rBuffer = *p->GetGeoCpt().m_rrGeometry.GetResource()->m_vpMeshes[0]->m_pMeshBuffer;
        if (oDecal.Intersects(qCOBox3(mW, rBuffer.GetBBox())))
        {
            ++uKept;
            uTriangles += rBuffer.GetTriangleCount();
        }
    }
    if (a_puTriangles)
        *a_puTriangles = uTriangles;
    return uKept;
}

void BM_DecalProjection(benchmark::State& a_roState)
{
    qSDecalBenchScene& ro = DecalBenchScene();
    qSTriangleMesh oMesh;
    for (auto _ : a_roState)
    {
        ro.m_pDecal->_BuildTriangleMesh(oMesh, false);
        benchmark::DoNotOptimize(oMesh.GetNbVertices());
    }
    // The broad phase is repeated after the loop to learn how many triangles were candidates,
    // which keeps the counting out of the timing. The vertex count comes from the last build.
    unsigned int uTested = 0;
    DecalBenchBroadPhase(ro, &uTested);
    a_roState.counters["tested"] = double(uTested);
    a_roState.counters["out_vertices"] = double(oMesh.GetNbVertices());
    // kIsRate divides the total by the elapsed time and kInvert turns that over, which gives
    // seconds per tested triangle. With 2,000 triangles, 1,000 iterations and 0.02 s the result is
    // 0.02 / 2,000,000 = 1e-8 s, or 10 ns.
    a_roState.counters["ns_per_tested"] =
        benchmark::Counter(double(uTested) * double(a_roState.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecalProjection)->Unit(benchmark::kMicrosecond);

void BM_DecalBroadPhase(benchmark::State& a_roState)
{
    qSDecalBenchScene& ro = DecalBenchScene();
    for (auto _ : a_roState)
        benchmark::DoNotOptimize(DecalBenchBroadPhase(ro, nullptr));
    a_roState.counters["kept_meshes"] = double(DecalBenchBroadPhase(ro, nullptr));
}
BENCHMARK(BM_DecalBroadPhase)->Unit(benchmark::kMicrosecond);

// ---- the peer: one Eigen batch over every triangle

using tEigenVec2 = Eigen::Vector2f;

// Separating axes of two 2D triangles: the six edge normals.
bool DecalBenchOverlap(tEigenVec2 const (&a)[3], tEigenVec2 const (&b)[3])
{
    for (int s = 0; s < 2; ++s)
    {
        tEigenVec2 const(&t)[3] = s ? b : a;
        for (int e = 0; e < 3; ++e)
        {
            tEigenVec2 const d = t[(e + 1) % 3] - t[e];
            tEigenVec2 const n(-d.y(), d.x());
            float fMinA = n.dot(a[0]), fMaxA = fMinA, fMinB = n.dot(b[0]), fMaxB = fMinB;
            for (int k = 1; k < 3; ++k)
            {
                fMinA = std::min(fMinA, n.dot(a[k]));
                fMaxA = std::max(fMaxA, n.dot(a[k]));
                fMinB = std::min(fMinB, n.dot(b[k]));
                fMaxB = std::max(fMaxB, n.dot(b[k]));
            }
            if (fMaxA < fMinB || fMaxB < fMinA)
                return false;
        }
    }
    return true;
}

// The constructor copies the scene into flat Eigen data and Run does the measured work on those
// copies. A change to the scene after construction is not seen here.
struct qSEigenDecalBatch
{
    // Every receiver's positions and normals, one column a vertex, its
    // triangles' indices, and its transforms.
    struct SMesh
    {
        Eigen::Matrix3Xf m_mPositions;
        Eigen::Matrix3Xf m_mNormals;
        std::vector<uint32_t> m_vuIndices;
        Eigen::Affine3f m_oW;
        // Rotation without scale, used for the normals, so a scaled receiver doesn't change their
        // length. Positions go through m_oW, which includes the scale.
        Eigen::Matrix3f m_mR;
    };
    std::vector<SMesh> m_vMeshes;
    Eigen::Affine3f m_oToLocal;
    Eigen::Vector3f m_vAxis;
    float m_fW = 0.0f, m_fH = 0.0f, m_fDepth = 0.0f, m_fThreshold = 0.0f, m_fOffset = 0.0f;
    std::vector<float> m_vfOut;   // emitted vertices: position, normal, texture coordinate

    explicit qSEigenDecalBatch(qSDecalBenchScene const& a_ro)
    {
        for (qCStaticMeshGO const* p : a_ro.m_vpReceivers)
        {
            qSTriangleMesh const& r = DecalBenchReceiverMesh(*p);
            SMesh o;
            o.m_mPositions.resize(3, r.GetNbVertices());
            o.m_mNormals.resize(3, r.GetNbVertices());
            for (unsigned int v = 0; v < r.GetNbVertices(); ++v)
            {
                qSVertex const& rV = r.m_vVertices[v];
                o.m_mPositions.col(v) << rV.m_v3Position.m_fX, rV.m_v3Position.m_fY, rV.m_v3Position.m_fZ;
                o.m_mNormals.col(v) << rV.m_v3Normal.m_fX, rV.m_v3Normal.m_fY, rV.m_v3Normal.m_fZ;
            }
            for (qSTriangle const& rT : r.m_vTriangles)
                o.m_vuIndices.insert(o.m_vuIndices.end(), rT.m_auIndices, rT.m_auIndices + 3);
            qCQuaternion const q = p->GetInitialRot();
            qCVec3 const t = p->GetInitialPos(), s = p->GetInitialScale();
            // Eigen's four-value quaternion constructor takes w first.
            o.m_mR = Eigen::Quaternionf(q.m_fW, q.m_fX, q.m_fY, q.m_fZ).toRotationMatrix();
            // With column vectors the product applies from right to left: scale, then rotation,
            // then translation.
            o.m_oW = Eigen::Translation3f(t.m_fX, t.m_fY, t.m_fZ) * o.m_mR * Eigen::Scaling(s.m_fX, s.m_fY, s.m_fZ);
            m_vMeshes.push_back(std::move(o));
        }
        qCDecalGo const& rDecal = *a_ro.m_pDecal;
        qCMatrix4 const m = rDecal.ComputeDecalMatrix();
        Eigen::Affine3f oDecal = Eigen::Affine3f::Identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                oDecal.linear()(c, r) = m.m_af[r][c];   // rows of ours are axes: columns of Eigen's
        oDecal.translation() << m.m_af[3][0], m.m_af[3][1], m.m_af[3][2];
        // Inverted once here, so that Run needs one matrix product to bring a mesh into the
        // decal's frame.
        m_oToLocal = oDecal.inverse();
        m_vAxis = oDecal.linear().col(2);
        m_fW = rDecal.GetHalfWidth();
        m_fH = rDecal.GetHalfHeight();
        m_fDepth = rDecal.m_fDepth;
        // Run compares this with the dot product of the axis and the sum of three normals, which
        // lies between -3 and 3 for unit vectors. The angle is in radians. At 90 degrees the limit
        // is 0 and any triangle turned against the axis passes; at 30 degrees it is -1.5, an
        // average cosine below -0.5; at 0 it is -3 and nothing passes.
        m_fThreshold = -3.0f * (1.0f - std::sin(rDecal.m_fAngle));
        m_fOffset = rDecal.m_fNormalOffset;
    }

    void Run()
    {
        // clear keeps the vector's capacity, so later runs that emit the same amount don't
        // allocate for the output.
        m_vfOut.clear();
        // The two halves split the decal's rectangle along the diagonal from (-w, -h) to (w, h),
        // because the overlap test takes triangles.
        tEigenVec2 const aHalf0[3] = {tEigenVec2(-m_fW, -m_fH), tEigenVec2(-m_fW, m_fH), tEigenVec2(m_fW, m_fH)};
        tEigenVec2 const aHalf1[3] = {tEigenVec2(-m_fW, -m_fH), tEigenVec2(m_fW, m_fH), tEigenVec2(m_fW, -m_fH)};
        for (SMesh const& o : m_vMeshes)
        {
            // Vertices are transformed once per mesh, before the triangle loop, so a vertex shared
            // by several triangles isn't transformed again. The world positions are kept because
            // the output is built from them.
            Eigen::Matrix3Xf const mWorld = o.m_oW * o.m_mPositions;
            Eigen::Matrix3Xf const mLocal = m_oToLocal * mWorld;
            for (size_t i = 0; i < o.m_vuIndices.size(); i += 3)
            {
                uint32_t const a = o.m_vuIndices[i], b = o.m_vuIndices[i + 1], c = o.m_vuIndices[i + 2];
                Eigen::Vector3f const s = o.m_mR * (o.m_mNormals.col(a) + o.m_mNormals.col(b) + o.m_mNormals.col(c));
                // Written as a negated comparison so that a NaN also rejects the triangle.
                if (!(s.dot(m_vAxis) < m_fThreshold))
                    continue;
                uint32_t const au[3] = {a, b, c};
                // One corner within the depth range, both limits included, is enough to keep the
                // triangle.
                bool bDepth = false;
                for (uint32_t u : au)
                    bDepth = bDepth || (mLocal(2, u) >= 0.0f && mLocal(2, u) <= m_fDepth);
                if (!bDepth)
                    continue;
                tEigenVec2 const aT[3] = {mLocal.col(a).head<2>(), mLocal.col(b).head<2>(), mLocal.col(c).head<2>()};
                // A triangle is dropped only when it misses both halves. Testing the second half
                // is skipped as soon as the first one overlaps.
                if (!DecalBenchOverlap(aT, aHalf0) && !DecalBenchOverlap(aT, aHalf1))
                    continue;
                for (uint32_t u : au)
                {
                    // The position is moved along the vertex normal by m_fOffset, which lifts the
                    // emitted triangle off the receiver's surface.
                    Eigen::Vector3f const n = o.m_mR * o.m_mNormals.col(u);
                    Eigen::Vector3f const p = mWorld.col(u) + n * m_fOffset;
                    // Maps local -w..w to 0..1, so the decal's centre gets 0.5. Triangles are
                    // emitted whole, not clipped: with w = 0.7071, a corner at x = 1.4142 gets
                    // 1.5.
                    m_vfOut.insert(m_vfOut.end(), {p.x(), p.y(), p.z(), n.x(), n.y(), n.z(),
                                                   (mLocal(0, u) + m_fW) / (2.0f * m_fW), (mLocal(1, u) + m_fH) / (2.0f * m_fH)});
                }
            }
        }
    }
};

void BM_DecalEigenBatch(benchmark::State& a_roState)
{
    qSEigenDecalBatch o(DecalBenchScene());
    // The batch has no broad phase, so its "tested" counter covers the whole floor, 100,000
    // triangles.
    unsigned int uTriangles = 0;
    for (qSEigenDecalBatch::SMesh const& r : o.m_vMeshes)
        uTriangles += unsigned(r.m_vuIndices.size() / 3);
    for (auto _ : a_roState)
    {
        o.Run();
        benchmark::DoNotOptimize(o.m_vfOut.data());
    }
    a_roState.counters["tested"] = double(uTriangles);
    // Each emitted vertex takes 8 floats: three for position, three for normal and two for texture
    // coordinates.
    a_roState.counters["out_vertices"] = double(o.m_vfOut.size() / 8);
    a_roState.counters["ns_per_tested"] = benchmark::Counter(double(uTriangles) * double(a_roState.iterations()),
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecalEigenBatch)->Unit(benchmark::kMicrosecond);
} // namespace

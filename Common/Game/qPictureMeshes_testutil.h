// Small writer-made receivers and light frames the lit picture tests share,
// and the lit shader tinted by "u_tint" some of them draw with.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Math/qVec3.h"

// The square [x0, x1] x [z0, z1] at height y, facing up.
inline void qPictureSquare(qSTriangleMesh& a_ro, float a_fX0, float a_fZ0, float a_fX1, float a_fZ1, float a_fY = 0.0f)
{
    qCVec3 const av[4] = {qCVec3(a_fX0, a_fY, a_fZ0), qCVec3(a_fX0, a_fY, a_fZ1), qCVec3(a_fX1, a_fY, a_fZ1),
                          qCVec3(a_fX1, a_fY, a_fZ0)};
    unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto const& t : auTris)
    {
        qSVertex* const pV = a_ro.AddTriangleAndVertices();
        for (unsigned int k = 0; k < 3; ++k)
        {
            pV[k].m_v3Position = av[t[k]];
            pV[k].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
            pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}

// The box [min, max] with flat faces (own vertices per face), counter-clockwise seen from outside.
inline void qPictureBox(qSTriangleMesh& a_ro, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    qCVec3 const c = (a_vMin + a_vMax) * 0.5f, h = (a_vMax - a_vMin) * 0.5f;
    for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
        for (float const fSign : {1.0f, -1.0f})
        {
            float an[3] = {0.0f, 0.0f, 0.0f}, au[3] = {0.0f, 0.0f, 0.0f};
            an[uAxis] = fSign;
            au[(uAxis + 1) % 3] = 1.0f;
            qCVec3 const n(an[0], an[1], an[2]), u(au[0], au[1], au[2]);
            qCVec3 const v = n.Cross(u);
            auto const fScaled = [&h](qCVec3 const& a_v) { return qCVec3(a_v.m_fX * h.m_fX, a_v.m_fY * h.m_fY, a_v.m_fZ * h.m_fZ); };
            qCVec3 const vFace = c + fScaled(n);
            qCVec3 const aCorners[4] = {vFace - fScaled(u) - fScaled(v), vFace + fScaled(u) - fScaled(v),
                                        vFace + fScaled(u) + fScaled(v), vFace - fScaled(u) + fScaled(v)};
            unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (auto const& t : auTris)
            {
                qSVertex* const pV = a_ro.AddTriangleAndVertices();
                for (unsigned int k = 0; k < 3; ++k)
                {
                    pV[k].m_v3Position = aCorners[t[k]];
                    pV[k].m_v3Normal = n;
                    pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
                }
            }
        }
}

// A frame whose Z row points along the direction (lights shine along Z).
inline qCQuaternion qPictureAim(qCVec3 const& a_vDir)
{
    qCVec3 const z = a_vDir / a_vDir.GetNorm();
    qCVec3 x = qCVec3(0.0f, 1.0f, 0.0f).Cross(z);
    x = x / x.GetNorm();
    qCMatrix4 m;
    m.SetRow(0, x);
    m.SetRow(1, z.Cross(x));
    m.SetRow(2, z);
    qCQuaternion q;
    q.SetFromMatrix(m);
    return q;
}

inline std::string qPictureReadFile(std::string const& a_sPath)
{
    std::ifstream o(a_sPath, std::ios::binary);
    std::stringstream s;
    s << o.rdbuf();
    return s.str();
}

// Writes "LitTint" beside the shipped "Lit" shader in the shader folder: the
// lit colour times "u_tint", one material per colour. Answers the lit pixel
// source, or nothing when it no longer has the lines the tint goes into.
inline std::string qWritePictureLitTintShader(std::string const& a_sShaders)
{
    std::string const sPixel = qPictureReadFile(a_sShaders + "/Lit.gl.px");
    std::string sTint = sPixel;
    static constexpr char c_szSampler[] = "uniform sampler2D u_diffuse;";
    static constexpr char c_szColour[] = "texture(u_diffuse, vUv).rgb";
    std::size_t const uSampler = sTint.find(c_szSampler);
    if (uSampler == std::string::npos)
        return {};
    sTint.replace(uSampler, sizeof(c_szSampler) - 1, std::string(c_szSampler) + "\nuniform vec4 u_tint;");
    std::size_t const uColour = sTint.find(c_szColour);
    if (uColour == std::string::npos)
        return {};
    sTint.replace(uColour, sizeof(c_szColour) - 1, std::string(c_szColour) + " * u_tint.rgb");
    qCTestFolder::Write(a_sShaders + "/LitTint.px.ot", "");
    qCTestFolder::Write(a_sShaders + "/LitTint.gl.vx", qPictureReadFile(a_sShaders + "/Lit.gl.vx"));
    qCTestFolder::Write(a_sShaders + "/LitTint.gl.px", sTint);
    return sPixel;
}

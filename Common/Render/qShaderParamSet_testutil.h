// Shared by the stored-form tests of ids and parameter sets, their fuzz target
// and its seed writer: a holder of one graphics id, a set holding one
// parameter of each storable class, and whole-file save and load in memory.
// Each program registers the holder once with qIMPLEMENT_CLASS(qCGfxIdTestHolder).
#pragma once

#include <string>

#include "Common/Render/qShaderParamSet.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qTextLoader.h"

class qCGfxIdTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCGfxIdTestHolder, qISerializable, 910380)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return m_oId.Serialize(a_roSerializer, "Id"); }

    qCGfxId m_oId;
};

inline void qFillRenderTestSet(qCShaderParamSet& a_roSet)
{
    a_roSet.AddParamFloat("f")->SetValue(2.5f);
    a_roSet.AddParamInt("i")->SetValue(-3);
    a_roSet.AddParamVec2("v2")->SetValue(qCVec2(1.0f, -2.0f));
    a_roSet.AddParamVec3("v3")->SetValue(qCVec3(0.5f, 0.25f, 8.0f));
    a_roSet.AddParamVec4("u_color")->SetValueColor(qCColor(1.0f, 0.0f, 0.5f, 0.75f));
    qCMatrix4 oMatrix;
    oMatrix.m_af[3][0] = 4.0f;
    oMatrix.m_af[1][2] = -1.0f;
    a_roSet.AddParamMatrix4("world")->SetValue(oMatrix);
}

inline std::string qRenderTestValue(qIShaderParam const& a_roParam)
{
    qCTString<char> s;
    a_roParam.FormatValue(s);
    return std::string(s.m_sz, s.GetLength());
}

// The whole file, or an empty text when the save failed.
inline std::string qSaveRenderTestObject(qISerializable& a_roObject, bool a_bBinary)
{
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        qCBinarySaver oSaver;
        if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roObject, "Object"))
            return std::string();
        return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
    }
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roObject, "Object"))
        return std::string();
    return oStream.m_sContent.m_sz;
}

inline bool qLoadRenderTestObject(std::string const& a_sFile, qISerializable& a_roObject, bool a_bBinary)
{
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        if (!a_sFile.empty())
            oStream.m_vContent.CopyFrom(reinterpret_cast<unsigned char const*>(a_sFile.data()),
                                        static_cast<unsigned int>(a_sFile.size()));
        qCBinaryLoader oLoader;
        return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
    }
    qCMemoryTextStream oStream;
    if (!a_sFile.empty())
        oStream.m_sContent.AddRange(qCTStr<char>(a_sFile.data(), static_cast<unsigned int>(a_sFile.size())), 0,
                                    static_cast<unsigned int>(a_sFile.size()));
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
}

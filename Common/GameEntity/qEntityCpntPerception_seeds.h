// Seeds of the stored-object fuzz target for the perception components:
// settings game objects holding one settings object of each kind, written by
// our own writer at every minor of the kind, and the awkward values a file
// can carry (unknown types and shapes, huge counts, NaN sizes). Used by the
// seed tool only.
#pragma once

#include <cmath>
#include <limits>
#include <string>

#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntGpnAutoDetect.h"
#include "Common/GameEntity/qEntityCpntGpnDetectorInLos.h"
#include "Common/GameEntity/qEntityCpntLineOfSight.h"
#include "Common/GameEntity/qEntityCpntLosOccluder.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include <cstdio>

namespace qEntityCpntPerceptionSeeds
{
// A settings game object "Eye" with the given component settings as its own, plus a node and a target kind.
inline qCEntitySettingsGo* NewGo(qIEntityCpntSettings* a_pSettings)
{
    // The list keeps the pointer itself, so WriteAll can go on changing the settings through its
    // own pointer between two writes. The caller ends the returned object with _DestroyObject.
    qCEntitySettingsGo* const pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    pGo->SetGoName("Eye"_qs);
    // The names "Cpnt" and "Gpn" are relied on by pickers set in WriteAll, so renaming one here
    // would leave those pickers without a target.
    a_pSettings->m_oCpntId.SetName("Cpnt"_qs);
    a_pSettings->m_bAutoActivate = true;
    pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(a_pSettings);
    qCEntityCpntGpnSettings* const pGpn =
        qCTRegisterClass<qCEntityCpntGpnSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnSettings>();
    pGpn->m_oCpntId.SetName("Gpn"_qs);
    pGpn->m_bAutoActivate = true;
    pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(pGpn);
    return pGo;
}

// Saved with the class's minor lowered, as older data were written.
template <class T>
std::string SaveAtMinor(qISerializable& a_roObject, unsigned int a_uMinor, bool a_bBinary)
{
    // The meta class is shared by all objects of T, so the lowered version applies to every save
    // of that class until it is put back. Other classes in the same file keep their current
    // minors.
    qCMetaClass* const pClass = const_cast<qCMetaClass*>(dynamic_cast<qCMetaClass const*>(qCTRegisterClass<T>::ms_pMetaClass));
    qCVersion const oKept = pClass->GetVersion();
    pClass->SetVersion(qMakeClassVersion(1, a_uMinor));
    std::string const s = a_bBinary ? SaveBinary(a_roObject) : SaveText(a_roObject);
    // Restored before returning, so that the load in WriteMinors and all later saves see the
    // current version again.
    pClass->SetVersion(oKept);
    return s;
}

// Writes the object at each minor from 0 to a_uLast inclusive, as text (.ot) and binary (.ob), and
// loads each one back into a fresh object. With a_uLast = 1 that makes four files.
template <class T>
void WriteMinors(std::string const& a_sFolder, std::string const& a_sName, qCEntitySettingsGo& a_roGo, unsigned int a_uLast)
{
    for (unsigned int u = 0; u <= a_uLast; ++u)
    {
        std::string const sName = a_sName + "-minor" + std::to_string(u);
        for (bool bBinary : {false, true})
        {
            std::string const sBytes = SaveAtMinor<T>(a_roGo, u, bBinary);
            Write(a_sFolder, sName + (bBinary ? ".ob" : ".ot"), sBytes);
            // Each must load: they are the older data the loader has to read.
            qCEntitySettingsGo* const p = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
            // A failed load is only reported: the seed is already on disk and the loop goes on
            // with the next one.
            if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sBytes.data()), sBytes.size(), *p))
                std::fprintf(stderr, "seed %s does not load\n", sName.c_str());
            qISerializer::_DestroyObject(p);
        }
    }
}

// Each group builds one settings object, wraps it with NewGo, writes it, then edits it in place
// for the next seed. A change therefore stays in all later seeds of the group until it is undone,
// so the order of the writes matters.
inline void WriteAll(std::string const& a_sFolder)
{
    // NaN compares false with every number, so a test such as "reject if r < 0" lets it through.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();

    // Node: two flags, a locator, then 33 flag pickers, a count of 2^32 - 1 and a NaN radius.
    qCEntityCpntGpnSettings* const pGpn =
        qCTRegisterClass<qCEntityCpntGpnSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnSettings>();
    pGpn->m_iGpnRootId = 1000;
    pGpn->m_oLocator.m_m4Offset.SetRow(3, qCVec3(0.0f, 1.0f, 0.0f));
    for (bool b : {true, false})
        pGpn->m_vFlagPickers.Add().SetOwnerAndDefaultValue(pGpn, b);
    qCEntitySettingsGo* pGo = NewGo(pGpn);
    // Written while the list still has its two flags, before the extra ones are added below.
    WriteMinors<qCEntityCpntGpnSettings>(a_sFolder, "perception-gpn", *pGo, 1);
    // Two flags plus 31 make 33, one more than a 32-bit mask has bits for.
    for (int i = 0; i < 31; ++i)
        pGpn->m_vFlagPickers.Add().SetOwnerAndDefaultValue(pGpn, true);
    Write(a_sFolder, "perception-gpn-33-flags.ob", SaveBinary(*pGo));
    // The stored count is found by its value, 33, so this needs the list at exactly that length
    // and must come before Clear.
    Write(a_sFolder, "perception-gpn-huge-count.ob", ReplaceWord(SaveBinary(*pGo), 33, 0xFFFFFFFFu, false));
    // The flags go away so that the NaN radius is the odd value this seed carries.
    pGpn->m_vFlagPickers.Clear();
    pGpn->m_oRadiusPicker.m_oDefaultValue.SetValue(fNaN);
    Write(a_sFolder, "perception-gpn-nan-radius.ob", SaveBinary(*pGo));
    qISerializer::_DestroyObject(pGo);

    // Detectors of each type, both kinds, at every minor; then the odd values.
    for (bool bInLos : {false, true})
    {
        // Held by the base type so that both kinds share the setup below; the object itself is
        // still of the kind chosen here.
        qCEntityCpntGpnDetectorSettings* const pDet =
            bInLos ? qCTRegisterClass<qCEntityCpntGpnDetectorInLosSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnDetectorInLosSettings>()
                   : qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnDetectorSettings>();
        pDet->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
        pDet->m_bUseHeight = true;
        pDet->m_bTestLineOfSight = true;
        pDet->m_bIgnoreOwnEntity = false;
        pDet->m_vOrFlags.AddParam(qCTriBool(true));
        pDet->m_vAndFlags.AddParam(qCTriBool(qCTriBool::Default));
        // Refers to the node that NewGo adds beside the detector.
        pDet->m_oCenterPicker.m_oCpntId.SetName("Gpn"_qs);
        pDet->m_oCenterPicker.m_iValueId = 1;
        pGo = NewGo(pDet);
        std::string const sKind = bInLos ? "perception-detector-los" : "perception-detector";
        // The base class's version is the one lowered in both rounds; the line-of-sight kind's own
        // version stays current.
        WriteMinors<qCEntityCpntGpnDetectorSettings>(a_sFolder, sKind, *pGo, qCEntityCpntGpnDetectorSettings::c_uMinor);
        for (int iType = 1; iType < 5; ++iType)
        {
            pDet->m_eDetectionType = iType;
            Write(a_sFolder, sKind + "-type" + std::to_string(iType) + ".ot", SaveText(*pGo));
        }
        if (!bInLos)
        {
            // 5 is one past the last type written above. 0x80000000 becomes the lowest negative
            // int once cast, while the file name keeps the unsigned 2147483648.
            for (unsigned int uType : {5u, 0x80000000u})
            {
                pDet->m_eDetectionType = static_cast<int>(uType);
                Write(a_sFolder, sKind + "-type-" + std::to_string(uType) + ".ob", SaveBinary(*pGo));
            }
            // Back to a type from the loop above, so that the unknown type does not carry over
            // into the NaN seed.
            pDet->m_eDetectionType = 4;
            pDet->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(fNaN);
            pDet->m_oAnglePicker.m_oDefaultValue.SetValue(fNaN);
            Write(a_sFolder, sKind + "-nan-radius.ob", SaveBinary(*pGo));
            // One flag from the setup plus 32 make 33, which is again the value ReplaceWord looks
            // for two lines down. The NaN radius and angle remain set in both of these seeds.
            for (int i = 0; i < 32; ++i)
                pDet->m_vOrFlags.AddParam(qCTriBool(i % 2 == 0));
            Write(a_sFolder, sKind + "-33-flags.ob", SaveBinary(*pGo));
            Write(a_sFolder, sKind + "-huge-count.ob", ReplaceWord(SaveBinary(*pGo), 33, 0xFFFFFFFFu, false));
        }
        qISerializer::_DestroyObject(pGo);
    }

    // Auto detect naming a detector beside it.
    qCEntityCpntGpnAutoDetectSettings* const pAuto =
        qCTRegisterClass<qCEntityCpntGpnAutoDetectSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnAutoDetectSettings>();
    // The three pickers name siblings in the same object: "Det" is the detector added below, "Gpn"
    // the node from NewGo, and "Cpnt" the auto detect itself.
    pAuto->m_oDetectorPicker.m_oCpntName.SetName("Det"_qs);
    pAuto->m_oOnChangePicker.m_oCpntName.SetName("Gpn"_qs);
    pAuto->m_oWhileDetectedPicker.m_oCpntName.SetName("Cpnt"_qs);
    pGo = NewGo(pAuto);
    qCEntityCpntGpnDetectorSettings* const pNear =
        qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnDetectorSettings>();
    // Must match the name given to m_oDetectorPicker. The detector comes after the auto detect and
    // the node in the list, so the reference points forward.
    pNear->m_oCpntId.SetName("Det"_qs);
    pNear->m_bAutoActivate = true;
    pNear->m_bIgnoreOwnEntity = false;
    pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(pNear);
    WriteMinors<qCEntityCpntGpnAutoDetectSettings>(a_sFolder, "perception-auto-detect", *pGo, 1);
    qISerializer::_DestroyObject(pGo);

    // Line of sight with a material, both variants; a NaN radius.
    qCEntityCpntLineOfSightSettings* const pLos =
        qCTRegisterClass<qCEntityCpntLineOfSightSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLineOfSightSettings>();
    pLos->m_bUpdateEachFrame = true;
    pLos->m_rrMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Sight.qmat"_qs);
    pLos->m_oLocator.m_m4Offset.SetRow(3, qCVec3(0.0f, 2.0f, 0.0f));
    pGo = NewGo(pLos);
    // Seven minors in two formats give 14 files, all written before the ray cast tree is switched
    // on.
    WriteMinors<qCEntityCpntLineOfSightSettings>(a_sFolder, "perception-los", *pGo, 6);
    pLos->m_bUseRayCastTree = true;
    pLos->m_fSpreadAngle = 0.0f;
    Write(a_sFolder, "perception-los-tree-no-spread.ot", SaveText(*pGo));
    // The tree flag and the zero spread angle are still set here, so this seed combines them with
    // the NaN radius.
    pLos->m_oRadiusPicker.m_oDefaultValue.SetValue(fNaN);
    Write(a_sFolder, "perception-los-nan-radius.ob", SaveBinary(*pGo));
    qISerializer::_DestroyObject(pGo);

    // Occluders: a dynamic rectangle at each minor, a shape of 7, NaN sizes, 2^32 - 1 circle segments.
    qCEntityCpntLosOccluderSettings* const pOcc =
        qCTRegisterClass<qCEntityCpntLosOccluderSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLosOccluderSettings>();
    pOcc->m_bDynamic = true;
    pOcc->m_eShape = qSLosOccluderShape::Rectangle;
    pOcc->m_v2RectangleSize = qCVec2(2.0f, 4.0f);
    pGo = NewGo(pOcc);
    WriteMinors<qCEntityCpntLosOccluderSettings>(a_sFolder, "perception-occluder", *pGo, 1);
    pOcc->m_eShape = 7;
    Write(a_sFolder, "perception-occluder-shape7.ob", SaveBinary(*pGo));
    // A known shape again, so that the rectangle's size is what the next seed is about.
    pOcc->m_eShape = qSLosOccluderShape::Rectangle;
    pOcc->m_v2RectangleSize = qCVec2(fNaN, fNaN);
    Write(a_sFolder, "perception-occluder-nan-size.ob", SaveBinary(*pGo));
    pOcc->m_eShape = qSLosOccluderShape::Circle;
    pOcc->m_fCircleRadius = fNaN;
    // The largest 32-bit count: adding one to it in unsigned 32-bit arithmetic wraps to 0.
    pOcc->m_uCircleSegments = 0xFFFFFFFFu;
    Write(a_sFolder, "perception-occluder-circle.ob", SaveBinary(*pGo));
    qISerializer::_DestroyObject(pGo);
}
} // namespace qEntityCpntPerceptionSeeds

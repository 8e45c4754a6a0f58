// Animation keys and tracks: a bone's time-sorted rotations and translations,
// their sampling and editing, and the plain and 16-bit stored forms.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qQuantizer.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec3.h"
#include "Common/Resource/qLibrary.h"

struct qCAnimKeyTr
{
    qCQuaternion m_qRotation;
    qCVec3 m_v3Translation{0.0f, 0.0f, 0.0f};

    bool operator==(qCAnimKeyTr const& a_ro) const;   // all seven floats
    // The quaternion (x, y, z, w), then the translation, unnamed floats.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};

struct qSAnimationKeyFormat
{
    enum EType { Plain = 0, F2A2 = 1 };
    static char const* GetName(unsigned int a_uIndex);   // null past the last
};

// One stored 16-bit key: time, translation x y z, angle, axis x y z.
struct qSF2A2AnimKey
{
    uint16_t m_auCodes[8];
};

// The codec of the 16-bit key form: time over [0, duration], the rest over
// the keys' own ranges, 65,535 codes each.
struct qCF2A2AnimKeyQuantizer
{
    qCFloatQuantizer m_oTime;
    qCVec3LinearQuantizer m_oTranslation;
    qCVec3LinearQuantizer m_oAxis;
    qCFloatQuantizer m_oAngle;

    static constexpr unsigned int c_uCodes = 65535;

    // Axis and angle of a rotation, the angle in (-pi, pi); axis (0, 0, 1) and
    // angle 0 for a rotation too small to have an axis.
    static void ToAxisAngle(qCQuaternion const& a_q, qCVec3& a_rvAxis, float& a_rfAngle);
    void Setup(float a_fDuration, qCTBuffer<qCAnimKeyTr const> const& a_aKeys);
    void Quantize(float a_fTime, qCAnimKeyTr const& a_roKey, qSF2A2AnimKey& a_rOut) const;
    void Dequantize(qSF2A2AnimKey const& a_roIn, float& a_rfTime, qCAnimKeyTr& a_rKey) const;
    // u32 version 0, then time, translation, axis and angle quantizers.
    bool Serialize(qISerializer& a_roSerializer);
};

class qCAnimationTrack : public qISerializable
{
public:
    qDECLARE_CLASS(qCAnimationTrack, qISerializable, 5624)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMaxStoredKeys = 1000000;

    // Minor 2: key format, name, then plain times and keys or the 16-bit
    // block. Older minors have no format (plain); minor 0 holds matrices.
    // Loaded times must be finite and non-decreasing, one key per time.
    bool Serialize(qISerializer& a_roSerializer) override;

    float GetDuration() const { return m_vfTimes.GetLength() ? m_vfTimes[m_vfTimes.GetLength() - 1] : 0.0f; }
    unsigned int GetKeyCount() const { return m_vKeys.GetLength(); }
    // False only without keys (the key is then untouched). A looping time past
    // the end is brought into (0, duration]; a NaN time counts as 0.
    bool ComputeValueAtTime(float a_fTime, qCAnimKeyTr& a_rOut, bool a_bLoop) const;

    // 0 without keys or duration; looping: into [0, T] by whole durations;
    // else clamped to [0, T]. A NaN time counts as 0.
    float TimeModulo(float a_fTime, bool a_bLoop) const;

    void ClearKeys();
    void AddEndKey(float a_fTime, qCAnimKeyTr const& a_roKey, bool a_bMerge);
    void SetAllKeys(qCTBuffer<float const> const& a_afTimes, qCTBuffer<qCAnimKeyTr const> const& a_aKeys);
    void ChangeLastTimeKey(float a_fTime);
    bool DeleteKey(float a_fTime, float a_fTolerance);
    void SetOrInsertKey(float a_fTime, qCAnimKeyTr const& a_roKey, float a_fTolerance);
    void ComputeBounding(qCBox3& a_rBox) const;   // untouched without keys
    // Bytes held: times and keys by capacity, and the owned name buffer.
    unsigned int EstimateMemorySize() const;

    qCTString<char> m_sName;
    qCTVector<float> m_vfTimes;
    qCTVector<qCAnimKeyTr> m_vKeys;
    unsigned int m_uKeyFormat = qSAnimationKeyFormat::Plain;

private:
    bool _SerializeF2A2(qISerializer& a_roSerializer);
};

namespace qCAnimationUtils
{
// Drops each middle key equal to both neighbours within the tolerances
// (distance, angle in radians; 0 asks for exact equality). Nothing with both
// tolerances 0; the first and last keys always stay.
void RemoveConstantKeys(qCAnimationTrack& a_roTrack, float a_fPosition, float a_fAngle);
}  // namespace qCAnimationUtils

// The sampling wrap of a looping time past the duration: into (0, T].
float qAnimWrapTime(float a_fTime, float a_fDuration);

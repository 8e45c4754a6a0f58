// Animation keys, tracks and the 16-bit key codec.
#include "Common/Render/qAnimationTrack.h"

#include <cmath>

#include "Common/Kernel/qMath.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Serialization/qValueSerialization.h"

// Holds a track's motion as two parallel arrays, times and rotation-translation keys, and samples,
// edits, thins and stores them. Sampling needs both arrays equally long and the times in ascending
// order, and the editing methods change the two together to keep index u meaning the same key in
// both. A track is stored either as plain floats or as 16-bit codes. For the codes, saving
// measures the ranges of the whole track, writes them and then the coded keys, while loading needs
// those ranges before it can decode.
qIMPLEMENT_CLASS(qCAnimationTrack);

namespace qAnimationTrackLocal
{
// GetName indexes this table and has its length as a literal 2, so both must change together.
char const* const c_asAnimationKeyFormatNames[] = {"Plain", "F2A2"};
constexpr float c_fPi = 3.14159265358979f;
// The number of subtractions qAnimWrapTime tries before it turns to fmod.
constexpr unsigned int c_uLoopedPeriods = 16;
}  // namespace qAnimationTrackLocal

// Compares exactly, so a quaternion and its negative count as different although they turn alike.
// AddEndKey relies on this to recognise a repeated key.
bool qCAnimKeyTr::operator==(qCAnimKeyTr const& a_ro) const
{
    return m_qRotation.m_fX == a_ro.m_qRotation.m_fX && m_qRotation.m_fY == a_ro.m_qRotation.m_fY &&
           m_qRotation.m_fZ == a_ro.m_qRotation.m_fZ && m_qRotation.m_fW == a_ro.m_qRotation.m_fW &&
           m_v3Translation.m_fX == a_ro.m_v3Translation.m_fX && m_v3Translation.m_fY == a_ro.m_v3Translation.m_fY &&
           m_v3Translation.m_fZ == a_ro.m_v3Translation.m_fZ;
}

// The order of these seven floats is the stored layout of a plain key.
bool qCAnimKeyTr::Serialize(qISerializer& a_roSerializer, char const*)
{
    return a_roSerializer.Serialize(m_qRotation.m_fX, nullptr) && a_roSerializer.Serialize(m_qRotation.m_fY, nullptr) &&
           a_roSerializer.Serialize(m_qRotation.m_fZ, nullptr) && a_roSerializer.Serialize(m_qRotation.m_fW, nullptr) &&
           a_roSerializer.Serialize(m_v3Translation.m_fX, nullptr) &&
           a_roSerializer.Serialize(m_v3Translation.m_fY, nullptr) &&
           a_roSerializer.Serialize(m_v3Translation.m_fZ, nullptr);
}

char const* qSAnimationKeyFormat::GetName(unsigned int a_uIndex)
{
    return a_uIndex < 2 ? qAnimationTrackLocal::c_asAnimationKeyFormatNames[a_uIndex] : nullptr;
}

// ---- 16-bit codec

void qCF2A2AnimKeyQuantizer::ToAxisAngle(qCQuaternion const& a_q, qCVec3& a_rvAxis, float& a_rfAngle)
{
    // For a unit quaternion this is the squared sine of half the angle.
    float const fS = a_q.m_fX * a_q.m_fX + a_q.m_fY * a_q.m_fY + a_q.m_fZ * a_q.m_fZ;
    // Below the limit, a turn of roughly 0.2 degrees, the axis would be mostly rounding noise, so
    // a fixed axis and angle 0 stand in. Written as a negated test, it sends a NaN here too.
    if (!(fS > 3e-6f))
    {
        a_rvAxis = qCVec3(0.0f, 0.0f, 1.0f);
        a_rfAngle = 0.0f;
        return;
    }
    // Divided, not multiplied by the inverse: a decoded axis along one
    // direction then comes back exactly, and a range saved again stays put.
    float const fLength = std::sqrt(fS);
    a_rvAxis = qCVec3(a_q.m_fX / fLength, a_q.m_fY / fLength, a_q.m_fZ / fLength);
    // Rounding can push w slightly past 1, for which acos would give a NaN.
    float const fW = a_q.m_fW < -1.0f ? -1.0f : (a_q.m_fW > 1.0f ? 1.0f : a_q.m_fW);
    a_rfAngle = 2.0f * std::acos(fW);
    // Brings the angle from 0..2 pi to about -pi..pi, the axis unchanged. With w = -0.7071 the
    // angle is 4.712 and becomes -1.571; Dequantize adds the 2 pi back, so the sign of w survives.
    if (a_rfAngle >= 3.1415927f)
        a_rfAngle -= 2.0f * qAnimationTrackLocal::c_fPi;
}

// Has to see the whole track before the first Quantize, because the codes are relative to the
// ranges gathered here.
void qCF2A2AnimKeyQuantizer::Setup(float a_fDuration, qCTBuffer<qCAnimKeyTr const> const& a_aKeys)
{
    // The time range is set from 0 to the duration, not measured from key times.
    qCFloatQuantizerCalibration oTime;
    oTime.Set(0.0f, a_fDuration);
    m_oTime.Set(oTime, c_uCodes);
    qCVec3LinearQuantizerCalibration oTranslation, oAxis;
    qCFloatQuantizerCalibration oAngle;
    oTranslation.Reset();
    oAxis.Reset();
    oAngle.Reset();
    for (unsigned int u = 0; u < a_aKeys.GetLength(); ++u)
    {
        qCVec3 vAxis;
        float fAngle = 0.0f;
        // Measured in the same axis and angle form that Quantize encodes, so the track's own keys
        // fall inside the ranges.
        ToAxisAngle(a_aKeys[u].m_qRotation, vAxis, fAngle);
        oTranslation.Add(a_aKeys[u].m_v3Translation);
        oAxis.Add(vAxis);
        oAngle.Add(fAngle);
    }
    m_oTranslation.Set(oTranslation, c_uCodes);
    m_oAxis.Set(oAxis, c_uCodes);
    m_oAngle.Set(oAngle, c_uCodes);
}

// Code 0 is the time, 1 to 3 the translation, 4 the angle and 5 to 7 the axis. That makes 16 bytes
// a key, against 32 for a float time and seven plain floats. Dequantize must use the same places.
void qCF2A2AnimKeyQuantizer::Quantize(float a_fTime, qCAnimKeyTr const& a_roKey, qSF2A2AnimKey& a_rOut) const
{
    qCVec3 vAxis;
    float fAngle = 0.0f;
    ToAxisAngle(a_roKey.m_qRotation, vAxis, fAngle);
    a_rOut.m_auCodes[0] = static_cast<uint16_t>(m_oTime.Quantize(a_fTime));
    m_oTranslation.Quantize(a_roKey.m_v3Translation, &a_rOut.m_auCodes[1]);
    a_rOut.m_auCodes[4] = static_cast<uint16_t>(m_oAngle.Quantize(fAngle));
    m_oAxis.Quantize(vAxis, &a_rOut.m_auCodes[5]);
}

void qCF2A2AnimKeyQuantizer::Dequantize(qSF2A2AnimKey const& a_roIn, float& a_rfTime, qCAnimKeyTr& a_rKey) const
{
    a_rfTime = m_oTime.Dequantize(a_roIn.m_auCodes[0]);
    m_oTranslation.Dequantize(&a_roIn.m_auCodes[1], a_rKey.m_v3Translation);
    float fAngle = m_oAngle.Dequantize(a_roIn.m_auCodes[4]);
    qCVec3 vAxis;
    m_oAxis.Dequantize(&a_roIn.m_auCodes[5], vAxis);
    // Undoes the shift made by ToAxisAngle: -1.571 becomes 4.712, whose half has the cosine
    // -0.7071 that was encoded.
    if (fAngle < 0.0f)
        fAngle += 2.0f * qAnimationTrackLocal::c_fPi;
    float const fSin = std::sin(fAngle * 0.5f);
    a_rKey.m_qRotation = qCQuaternion(vAxis.m_fX * fSin, vAxis.m_fY * fSin, vAxis.m_fZ * fSin, std::cos(fAngle * 0.5f));
}

bool qCF2A2AnimKeyQuantizer::Serialize(qISerializer& a_roSerializer)
{
    // Written as 0; on reading the value is consumed and not looked at. The ranges follow with the
    // axis before the angle, the reverse of their order in a record.
    unsigned int uVersion = 0;
    return a_roSerializer.Serialize(uVersion, nullptr) && m_oTime.Serialize(a_roSerializer, nullptr) &&
           m_oTranslation.Serialize(a_roSerializer, nullptr) && m_oAxis.Serialize(a_roSerializer, nullptr) &&
           m_oAngle.Serialize(a_roSerializer, nullptr);
}

// ---- track

void qCAnimationTrack::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Serialize tells the minors apart: 0 stored a matrix for each key, 1 stores rotation and
    // translation, 2 puts the key format before the name.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

// Called by Serialize once the format and name are through. The stored order is the count, the
// codec's ranges, then the records as one block.
bool qCAnimationTrack::_SerializeF2A2(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int uCount = m_vfTimes.GetLength();
    if (!a_roSerializer.Serialize(uCount, nullptr))
        return false;
    // An empty track is just its count: there are no keys to measure ranges from, and loading one
    // drops the keys held before.
    if (uCount == 0)
    {
        if (!bSaving)
            ClearKeys();
        return true;
    }
    // The encoding loop indexes the keys by the count of times, so unequal arrays cannot be saved.
    if (bSaving && m_vKeys.GetLength() != uCount)
        return false;
    // The count comes from the file and sets the allocations below, so it is limited before they
    // are made.
    if (!bSaving && uCount > c_uMaxStoredKeys)
        return false;
    qCF2A2AnimKeyQuantizer oCodec;
    // Saving fills the codec here, loading fills it through the Serialize call that follows.
    if (bSaving)
        oCodec.Setup(GetDuration(), qCTBuffer<qCAnimKeyTr const>(m_vKeys.GetData(), m_vKeys.GetLength()));
    if (!oCodec.Serialize(a_roSerializer))
        return false;
    qCTVector<qSF2A2AnimKey> vRecords;
    vRecords.SetLength(uCount, true);
    if (bSaving)
        for (unsigned int u = 0; u < uCount; ++u)
            oCodec.Quantize(m_vfTimes[u], m_vKeys[u], vRecords[u]);
    // The records are little-endian on disk as in memory on the targets.
    if (!qSerializeExactBlock(a_roSerializer, vRecords.GetData(), uCount * sizeof(qSF2A2AnimKey), "vF2A1Keys"))
        return false;
    if (bSaving)
        return true;
    // The old keys are replaced after the whole block has been read, so a failed read leaves them
    // in place.
    m_vfTimes.SetLength(uCount, true);
    m_vKeys.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
        oCodec.Dequantize(vRecords[u], m_vfTimes[u], m_vKeys[u]);
    return true;
}

bool qCAnimationTrack::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (bSaving || uMinor >= 2)
    {
        unsigned int uFormat = m_uKeyFormat;
        if (!a_roSerializer.Serialize(uFormat, nullptr))
            return false;
        // A stored format other than 0 is taken as F2A2, so the member ends up holding one of the
        // two known values.
        if (!bSaving)
            m_uKeyFormat = uFormat != 0 ? qSAnimationKeyFormat::F2A2 : qSAnimationKeyFormat::Plain;
    }
    if (!a_roSerializer.Serialize(m_sName, nullptr))
        return false;
    if (m_uKeyFormat != qSAnimationKeyFormat::Plain)
        return _SerializeF2A2(a_roSerializer);
    if (!qSTSerialize<qCTVector<float>>::Serialize(a_roSerializer, m_vfTimes, nullptr))
        return false;
    // The old matrices are turned into keys at once, so the rest of the code deals with one key
    // form. A key has no place for scale, so rotation and translation are what is kept.
    if (!bSaving && uMinor == 0)
    {
        qCTVector<qCMatrix4> vMatrices;
        if (!qSTSerialize<qCTVector<qCMatrix4>>::Serialize(a_roSerializer, vMatrices, nullptr))
            return false;
        m_vKeys.Clear();
        for (unsigned int u = 0; u < vMatrices.GetLength(); ++u)
        {
            qCAnimKeyTr& r = m_vKeys.Add();
            r.m_qRotation.SetFromMatrix(vMatrices[u]);
            r.m_v3Translation = vMatrices[u].GetTranslation();
        }
    }
    else if (!qSTSerialize<qCTVector<qCAnimKeyTr>>::Serialize(a_roSerializer, m_vKeys, nullptr))
        return false;
    if (bSaving)
        return true;
    // Sampling reads one key per time and bisects the times.
    if (m_vKeys.GetLength() != m_vfTimes.GetLength())
        return false;
    // Equal neighbouring times are accepted, as sampling copes with an empty span. The finite test
    // is needed because a NaN would pass the order comparison.
    for (unsigned int u = 0; u < m_vfTimes.GetLength(); ++u)
        if (!std::isfinite(m_vfTimes[u]) || (u > 0 && m_vfTimes[u] < m_vfTimes[u - 1]))
            return false;
    return true;
}

// Expects a positive duration. With a duration of 2, time 5 becomes 1, while 4 becomes 2 and not
// 0, so a loop ending exactly on its period shows the last key. Times not above the duration,
// negative ones included, come back unchanged.
float qAnimWrapTime(float a_fTime, float a_fDuration)
{
    // A few periods by subtraction; beyond, a closed form so that a huge time
    // does not loop for ever. Lands in (0, T].
    for (unsigned int u = 0; u < qAnimationTrackLocal::c_uLoopedPeriods && a_fTime > a_fDuration; ++u)
        a_fTime -= a_fDuration;
    if (a_fTime > a_fDuration)
    {
        // Infinity survives the subtractions, and fmod would make a NaN of it.
        if (!std::isfinite(a_fTime))
            return a_fDuration;
        // With a duration of 2, time 41 is 9 after the 16 subtractions and 1 here; time 40 arrives
        // as 8, leaves 0 and is lifted to 2.
        a_fTime = std::fmod(a_fTime, a_fDuration);
        if (a_fTime <= 0.0f)
            a_fTime += a_fDuration;
    }
    return a_fTime;
}

// Clamps to the first or last key outside the track's times and blends two neighbouring keys
// within them. When it answers false, a_rOut has not been written.
bool qCAnimationTrack::ComputeValueAtTime(float a_fTime, qCAnimKeyTr& a_rOut, bool a_bLoop) const
{
    unsigned int const uCount = m_vKeys.GetLength();
    if (uCount == 0 || m_vfTimes.GetLength() != uCount)
        return false;
    // A NaN would fail the comparisons below and reach the search.
    if (std::isnan(a_fTime))
        a_fTime = 0.0f;
    float const fLast = m_vfTimes[uCount - 1];
    // A time at or before the first key takes that key even when looping.
    if (uCount == 1 || a_fTime <= m_vfTimes[0] || fLast == 0.0f)
    {
        a_rOut = m_vKeys[0];
        return true;
    }
    if (a_bLoop && a_fTime > fLast && fLast > 0.0f)
        a_fTime = qAnimWrapTime(a_fTime, fLast);
    // Catches times past the end without looping, and a wrapped time that landed exactly on the
    // last key.
    if (a_fTime >= fLast)
    {
        a_rOut = m_vKeys[uCount - 1];
        return true;
    }
    unsigned int const i = qCTBuffer<float const>(m_vfTimes.GetData(), uCount).FindDichoNearestLEq(a_fTime);
    unsigned int const j = i + 1 < uCount ? i + 1 : i;
    float const fSpan = m_vfTimes[j] - m_vfTimes[i];
    // Between keys at 1.0 and 1.5, time 1.125 gives 0.25, a quarter of the way to the second key.
    float const fU = fSpan > 0.0f ? (a_fTime - m_vfTimes[i]) / fSpan : 0.0f;   // equal times: the first
    a_rOut.m_qRotation.Slerp(m_vKeys[i].m_qRotation, m_vKeys[j].m_qRotation, fU);
    a_rOut.m_v3Translation = m_vKeys[i].m_v3Translation * (1.0f - fU) + m_vKeys[j].m_v3Translation * fU;
    return true;
}

// Without looping the time is clamped: for a duration of 2, -1 gives 0 and 3 gives 2. An empty
// track, a zero duration or a NaN gives 0.
float qCAnimationTrack::TimeModulo(float a_fTime, bool a_bLoop) const
{
    float const fDuration = GetDuration();
    if (m_vKeys.GetLength() == 0 || fDuration == 0.0f || std::isnan(a_fTime))
        return 0.0f;
    if (a_bLoop)
        return qModuloInc(a_fTime, fDuration, 0.0f);
    return a_fTime <= 0.0f ? 0.0f : (a_fTime >= fDuration ? fDuration : a_fTime);
}

void qCAnimationTrack::ClearKeys()
{
    m_vfTimes.Clear();
    m_vKeys.Clear();
}

// Does not sort, so a_fTime must not lie before the last key. With a_bMerge, a key equal to the
// last one moves that key's time: the same pose at 1.0 and then 2.0 leaves one key at 2.0.
void qCAnimationTrack::AddEndKey(float a_fTime, qCAnimKeyTr const& a_roKey, bool a_bMerge)
{
    if (a_bMerge && m_vKeys.GetLength() > 0 && m_vKeys[m_vKeys.GetLength() - 1] == a_roKey)
    {
        m_vfTimes[m_vfTimes.GetLength() - 1] = a_fTime;
        return;
    }
    m_vfTimes.AddParam(a_fTime);
    m_vKeys.AddParam(a_roKey);
}

// Takes both arrays unchecked; the caller must pass equal lengths and ascending times, or
// ComputeValueAtTime will refuse unequal ones and search unsorted ones wrongly.
void qCAnimationTrack::SetAllKeys(qCTBuffer<float const> const& a_afTimes, qCTBuffer<qCAnimKeyTr const> const& a_aKeys)
{
    m_vfTimes.CopyFrom(a_afTimes.m_ptData, a_afTimes.GetLength());
    m_vKeys.CopyFrom(a_aKeys.m_ptData, a_aKeys.GetLength());
}

// The new time must not fall below that of the key before it. An empty track is left alone.
void qCAnimationTrack::ChangeLastTimeKey(float a_fTime)
{
    if (m_vfTimes.GetLength() > 0)
        m_vfTimes[m_vfTimes.GetLength() - 1] = a_fTime;
}

// Removes the first key within the tolerance, not the nearest: with keys at 1.0 and 1.05 and a
// tolerance of 0.1, asking for 1.05 deletes the one at 1.0.
bool qCAnimationTrack::DeleteKey(float a_fTime, float a_fTolerance)
{
    for (unsigned int u = 0; u < m_vfTimes.GetLength(); ++u)
        if (std::fabs(m_vfTimes[u] - a_fTime) <= a_fTolerance)
        {
            m_vfTimes.Remove(u);
            m_vKeys.Remove(u);
            return true;
        }
    return false;
}

void qCAnimationTrack::SetOrInsertKey(float a_fTime, qCAnimKeyTr const& a_roKey, float a_fTolerance)
{
    if (m_vfTimes.GetLength() == 0 || a_fTime > GetDuration())
    {
        m_vfTimes.AddParam(a_fTime);
        m_vKeys.AddParam(a_roKey);
        return;
    }
    for (unsigned int u = 0; u < m_vfTimes.GetLength(); ++u)
    {
        // A key within the tolerance gets the new value but keeps its own time. This test precedes
        // the insertion, so a slightly later key is replaced instead of gaining a close neighbour.
        if (std::fabs(m_vfTimes[u] - a_fTime) <= a_fTolerance)
        {
            m_vKeys[u] = a_roKey;
            return;
        }
        // Inserting before the first later key keeps the times ascending: 1.5 among 0, 1 and 2
        // goes to index 2.
        if (m_vfTimes[u] > a_fTime)
        {
            *m_vfTimes.Insert(u) = a_fTime;
            *m_vKeys.Insert(u) = a_roKey;
            return;
        }
    }
}

// The first key replaces whatever a_rBox held; without keys the box is left untouched.
void qCAnimationTrack::ComputeBounding(qCBox3& a_rBox) const
{
    for (unsigned int u = 0; u < m_vKeys.GetLength(); ++u)
    {
        if (u == 0)
            a_rBox = qCBox3(m_vKeys[0].m_v3Translation, m_vKeys[0].m_v3Translation);
        else
            a_rBox.Extend(m_vKeys[u].m_v3Translation);
    }
}

// Counts reserved capacity, not used length: 4 bytes a time, 28 for a key's seven floats, and the
// name with its terminator. Capacities of 10 times, 10 keys and 4 characters give 40 + 280 + 5 =
// 325.
unsigned int qCAnimationTrack::EstimateMemorySize() const
{
    unsigned int const uName = m_sName.m_uCapacity > 0 ? m_sName.m_uCapacity + 1 : 0;
    return m_vfTimes.GetCapacity() * 4u + uName + m_vKeys.GetCapacity() * 28u;
}

namespace qAnimationTrackLocal
{
bool qTrackOptimizerEq(qCAnimKeyTr const& a_roA, qCAnimKeyTr const& a_roB, float a_fPosition2, float a_fAngle)
{
    qCVec3 const vD = a_roA.m_v3Translation + a_roB.m_v3Translation * -1.0f;
    // The limit is already squared, which spares a root: a tolerance of 0.1 arrives as 0.01, and
    // an offset of (0.06, 0.06, 0) measures 0.0072 and passes. A limit of 0 asks for exact
    // equality.
    if (a_fPosition2 == 0.0f ? !(a_roA.m_v3Translation == a_roB.m_v3Translation)
                             : vD.m_fX * vD.m_fX + vD.m_fY * vD.m_fY + vD.m_fZ * vD.m_fZ > a_fPosition2)
        return false;
    qCQuaternion const& qA = a_roA.m_qRotation;
    qCQuaternion const& qB = a_roB.m_qRotation;
    if (a_fAngle == 0.0f)
        return qA.m_fX == qB.m_fX && qA.m_fY == qB.m_fY && qA.m_fZ == qB.m_fZ && qA.m_fW == qB.m_fW;
    // An angle equal to the tolerance is refused, while a distance equal to its limit passes.
    return qA.ComputeAngleWith(qB) < a_fAngle;
}
}  // namespace qAnimationTrackLocal

void qCAnimationUtils::RemoveConstantKeys(qCAnimationTrack& a_roTrack, float a_fPosition, float a_fAngle)
{
    if (a_fPosition == 0.0f && a_fAngle == 0.0f)
        return;
    float const fPosition2 = a_fPosition * a_fPosition;
    // Starting at 1 and stopping before the last index keeps both end keys, and with them the
    // track's time span.
    unsigned int i = 1;
    while (a_roTrack.m_vKeys.GetLength() > 2 && i + 1 < a_roTrack.m_vKeys.GetLength())
    {
        qCAnimKeyTr const& rKey = a_roTrack.m_vKeys[i];
        // A key must match both neighbours to go, so A A A B becomes A A B and the pose is still
        // held until the change begins.
        if (qAnimationTrackLocal::qTrackOptimizerEq(rKey, a_roTrack.m_vKeys[i - 1], fPosition2, a_fAngle) &&
            qAnimationTrackLocal::qTrackOptimizerEq(rKey, a_roTrack.m_vKeys[i + 1], fPosition2, a_fAngle))
        {
            // i stays put after a removal, so the next key is compared with the same kept key at i
            // - 1 and a slow drift cannot add up unnoticed.
            a_roTrack.m_vKeys.Remove(i);
            if (i < a_roTrack.m_vfTimes.GetLength())
                a_roTrack.m_vfTimes.Remove(i);
        }
        else
            ++i;
    }
}

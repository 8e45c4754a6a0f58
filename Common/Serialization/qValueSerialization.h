// How values that are not persistent objects are written: dates, versions,
// ids, colours, bit vectors, shared strings, vectors, map storages and
// enumerations, each as a fixed sequence of serializer operations, so one
// layout holds for text and binary files. Loads refuse counts and lengths the
// input cannot hold before anything is sized by them.
#pragma once

#include <charconv>
#include <concepts>
#include <cstring>
#include <type_traits>

#include "Common/Containers/qMap.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qBitsVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qHash.h"
#include "Common/Kernel/qSharedString.h"
#include "Common/Kernel/qTime.h"
#include "Common/Kernel/qUniqueId.h"
#include "Common/Reflection/qMetaTypeFullId.h"
#include "Common/Serialization/qSerializer.h"

// Bits vectors and shared strings longer than this are refused on loading.
constexpr unsigned int c_uMaxSerializedLength = 0x4000000;
// Vectors with more elements than this are refused on loading.
constexpr unsigned int c_uMaxSerializedVectorLength = 1000000;
// The count word that opens an older container header.
constexpr unsigned int c_uLegacyVectorHeader = 0xAABB1111;

template <> struct qSTSerialize<qCColor> { static bool Serialize(qISerializer&, qCColor&, char const*); };
template <> struct qSTSerialize<qCDate> { static bool Serialize(qISerializer&, qCDate&, char const*); };
template <> struct qSTSerialize<qCHashId> { static bool Serialize(qISerializer&, qCHashId&, char const*); };
template <> struct qSTSerialize<qCUniqueId> { static bool Serialize(qISerializer&, qCUniqueId&, char const*); };
template <> struct qSTSerialize<qCVersion> { static bool Serialize(qISerializer&, qCVersion&, char const*); };
// More than eight stored items are refused: a full id has eight slots.
template <> struct qSTSerialize<qCMetaTypeFullId> { static bool Serialize(qISerializer&, qCMetaTypeFullId&, char const*); };

bool _qSerializeBitsVector(qISerializer& a_roSerializer, qCBitsVector& a_roBits, char const* a_szName);
template <> struct qSTSerialize<qCBitsVector>
{
    static bool Serialize(qISerializer& s, qCBitsVector& v, char const* n) { return _qSerializeBitsVector(s, v, n); }
};

// Wide shared strings go through the fixed wide-character buffer operation,
// which no serializer supports: a non-empty one fails the save or load.
bool _qSerializeSharedString(qISerializer& a_roSerializer, qCTSharedString<char>& a_rs, char const* a_szName);
bool _qSerializeSharedString(qISerializer& a_roSerializer, qCTSharedString<wchar_t>& a_rs, char const* a_szName);
template <class T> struct qSTSerialize<qCTSharedString<T>>
{
    static bool Serialize(qISerializer& s, qCTSharedString<T>& v, char const* n) { return _qSerializeSharedString(s, v, n); }
};

// A byte block whose stored length must be exactly a_uSize. The binary loader
// takes a shorter block without a word; where the input is measured, the
// bytes it consumed (the length word, then the bytes) tell. The text loader
// refuses another size by itself. Saving writes the block as it is.
bool qSerializeExactBlock(qISerializer& a_roSerializer, void* a_pBuffer, unsigned int a_uSize, char const* a_szName);

// Enumerations are stored as int; a loaded value counts only when min <= v < end.
bool _qSaveEnumValue(qISerializer& a_roSerializer, int& a_riValue, char const* a_szName, int a_iMin, int a_iEnd);
bool _qLoadEnumValue(qISerializer& a_roSerializer, int& a_riValue, char const* a_szName, int a_iMin, int a_iEnd);

// "Vector[<index>]", the name each vector element is read and written under
// (the index as a signed number, as the printf "%d" form gave it).
inline void qVectorElementName(char (&a_acName)[32], unsigned int a_u)
{
    std::memcpy(a_acName, "Vector[", 7);
    char* const p = std::to_chars(a_acName + 7, a_acName + 30, static_cast<int>(a_u)).ptr;
    p[0] = ']';
    p[1] = 0;
}

// One vector element: object pointers and wide strings through their own
// serializer operations, items with a Serialize(serializer, name) of their
// own through it, anything else through its qSTSerialize.
template <class T>
bool _qSerializeVectorElement(qISerializer& a_roSerializer, T& a_rElement, char const* a_szName)
{
    if constexpr (std::is_pointer_v<T> || std::is_same_v<T, qCTString<wchar_t>>)
        return a_roSerializer.Serialize(a_rElement, a_szName);
    else if constexpr (requires { { a_rElement.Serialize(a_roSerializer, a_szName) } -> std::same_as<bool>; })
        return a_rElement.Serialize(a_roSerializer, a_szName);
    else
        return qSTSerialize<T>::Serialize(a_roSerializer, a_rElement, a_szName);
}

// Reads the element count, skipping an older container header; false for a
// count the vector may not take. a_rbLegacy says an end marker follows the elements.
bool _qLoadVectorCount(qISerializer& a_roSerializer, unsigned int& a_ruCount, bool& a_rbLegacy);

template <class T>
struct qSTSerialize<qCTVector<T>>
{
    static bool Serialize(qISerializer& a_roSerializer, qCTVector<T>& a_rvValue, char const*)
    {
        a_roSerializer.AddDebug("typeof(_qCVector)");
        char acName[32];
        if (a_roSerializer.IsSaving())
        {
            unsigned int uCount = a_rvValue.GetLength();
            if (!a_roSerializer.Serialize(uCount, "Vector.Length"))
                return false;
            for (unsigned int u = 0; u < uCount; ++u)
            {
                qVectorElementName(acName, u);
                if (!_qSerializeVectorElement(a_roSerializer, a_rvValue[u], acName))
                    return false;
            }
            return true;
        }
        a_rvValue.Clear();
        unsigned int uCount = 0;
        bool bLegacy = false;
        if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy))
            return false;
        a_rvValue.SetLength(uCount, true);
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qVectorElementName(acName, u);
            if (!_qSerializeVectorElement(a_roSerializer, a_rvValue[u], acName))
                return false;
        }
        unsigned int uEnd = 0;
        return !bLegacy || a_roSerializer.Serialize(uEnd, "End");
    }
};

// A fixed-size array: its length under "Array.Length", then each element
// under "<name>[i]" ("<array>" without a name). A stored array of another
// length fills the first elements that fit, leaves the others as they are
// and reads the rest into a scratch element. A count a vector could not take
// either (above its limit, or above the input left, every element taking a
// byte) is refused before any element is read: past the end of a text every
// value reads as empty, so reading alone would not stop. Reading stops at the
// first element that fails.
template <class T, unsigned int N>
struct qSTSerialize<T[N]>
{
    static bool Serialize(qISerializer& a_roSerializer, T (&a_raValue)[N], char const* a_szName)
    {
        char const* const szName = a_szName ? a_szName : "<array>";
        unsigned int uCount = N;
        if (!a_roSerializer.Serialize(uCount, "Array.Length"))
            return false;
        if (a_roSerializer.IsSaving())
            uCount = N;
        else if (uCount > c_uMaxSerializedVectorLength || uCount > a_roSerializer.GetRemainingInput())
            return false;
        char acName[96];
        for (unsigned int u = 0; u < uCount; ++u)
        {
            std::snprintf(acName, sizeof(acName), "%s[%d]", szName, static_cast<int>(u));
            if (u < N)
            {
                if (!_qSerializeVectorElement(a_roSerializer, a_raValue[u], acName))
                    return false;
            }
            else
            {
                T tScratch = a_raValue[0];
                if (!_qSerializeVectorElement(a_roSerializer, tScratch, acName))
                    return false;
            }
        }
        return true;
    }
};

// Loading the elements an owner keeps as its own: each read through the typed
// pointer operation (a stored object of another kind is refused) and adopted
// from the object table, so a failed load leaves it to the owner. False at the
// first null (unless a_bNullAllowed), refused or unadoptable element; what
// was read before stays in the vector for the owner to destroy. Saved as the
// generic vector.
template <class T>
bool qTLoadOwnedVector(qISerializer& a_roSerializer, qCTVector<T*>& a_rvpValue, bool a_bNullAllowed = false)
{
    a_roSerializer.AddDebug("typeof(_qCVector)");
    unsigned int uCount = 0;
    bool bLegacy = false;
    if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy))
        return false;
    char acName[32];
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qVectorElementName(acName, u);
        T* p = nullptr;
        if (!a_roSerializer.Serialize(p, acName) || (p ? !a_roSerializer.AdoptTableObject(p) : !a_bNullAllowed))
            return false;
        a_rvpValue.AddParam(p);
    }
    unsigned int uEnd = 0;
    return !bLegacy || a_roSerializer.Serialize(uEnd, "End");
}

// One owned object by pointer, null allowed; a read object is adopted as above.
template <class T>
bool qTSerializeOwnedPtr(qISerializer& a_roSerializer, T*& a_rpObject, char const* a_szName)
{
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(a_rpObject, a_szName);
    T* p = nullptr;
    if (!a_roSerializer.Serialize(p, a_szName) || (p && !a_roSerializer.AdoptTableObject(p)))
        return false;
    a_rpObject = p;
    return true;
}

// The serializable side of the reflected maps, registered under its own id.
class qIMapStorage : public qISerializable
{
    qDECLARE_CLASS(qIMapStorage, qISerializable, 32651106)
    // Registered without a static constructor: qISerializable's is not run for it.
    static void StaticConstructor(qCMetaClass&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Accepts every change of the stored chain, read as "qIMapStorage".
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
};

// A map that serializes itself: a pair count, then "Key"/"Value" per pair in
// map order. A load empties it first, appends pairs in file order, and
// empties it again when it fails.
template <class K, class V>
class qCTMapStorage : public qCTMap<K, V>, public qIMapStorage
{
public:
    qCTMapStorage() = default;
    qCTMapStorage(qCTMapStorage const& a_ro) : qCTMap<K, V>(a_ro), qIMapStorage() {}
    ~qCTMapStorage() override { this->m_oPairs.Clear(); }

    bool Serialize(qISerializer& a_roSerializer) override
    {
        if (a_roSerializer.IsSaving())
        {
            unsigned int uCount = this->GetLength();
            if (!a_roSerializer.Serialize(uCount, ""))
                return false;
            for (auto it = this->m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
                if (!qSTSerialize<K>::Serialize(a_roSerializer, it->m_Key, "Key")
                    || !qSTSerialize<V>::Serialize(a_roSerializer, it->m_Value, "Value"))
                    return false;
            return true;
        }
        this->m_oPairs.Clear();
        unsigned int uCount = 0;
        if (!a_roSerializer.Serialize(uCount, "") || uCount > a_roSerializer.GetRemainingInput())
            return _Empty();
        for (unsigned int u = 0; u < uCount; ++u)
        {
            auto& roPair = this->m_oPairs.InsertLast();
            if (!qSTSerialize<K>::Serialize(a_roSerializer, roPair.m_Key, "Key")
                || !qSTSerialize<V>::Serialize(a_roSerializer, roPair.m_Value, "Value"))
                return _Empty();
        }
        return true;
    }

private:
    bool _Empty()
    {
        this->m_oPairs.Clear();
        return false;
    }
};

template <class K, class V>
struct qSTSerialize<qCTMapStorage<K, V>>
{
    static bool Serialize(qISerializer& s, qCTMapStorage<K, V>& v, char const*) { return v.Serialize(s); }
};
